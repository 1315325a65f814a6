import type { RefObject } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { DialogFailure } from './dialogFailures';

export type CameraFailure = Extract<
  DialogFailure,
  'CAMERA_UNSUPPORTED' | 'CAMERA_REFUSED' | 'CAMERA_UNPLAYABLE' | 'CAMERA_NOT_READY'
>;

export interface CameraOptions {
  // The live preview's element, while the camera is on.
  videoRef: RefObject<HTMLVideoElement | null>;
  alive: () => boolean;
  // Undefined clears the alert: starting the camera clears it.
  setError: (failure: CameraFailure | undefined) => void;
  // The captured frame as a JPEG file; the camera is already closed.
  onPicture: (picture: File) => void;
}

export interface Camera {
  on: boolean;
  starting: boolean;
  start: () => Promise<void>;
  close: () => void;
  capture: () => void;
}

const stopStream = (stream: MediaStream | undefined) => {
  for (const track of stream?.getTracks() ?? []) track.stop();
};

// A live preview from the rear camera, and one frame of it taken as a photo. Every start and
// close raises the generation, so a permission granted after the user gave up stops at once.
export function useCamera({ videoRef, alive, setError, onPicture }: CameraOptions): Camera {
  const [on, setOn] = useState(false);
  const [starting, setStarting] = useState(false);
  const streamRef = useRef<MediaStream | undefined>(undefined);
  const generationRef = useRef(0);

  const close = () => {
    generationRef.current += 1;
    stopStream(streamRef.current);
    streamRef.current = undefined;
    setOn(false);
    setStarting(false);
  };

  useLayoutEffect(
    () => () => {
      generationRef.current += 1;
      stopStream(streamRef.current);
    },
    [],
  );

  const start = async () => {
    if (!window.isSecureContext || !navigator.mediaDevices?.getUserMedia) {
      setError('CAMERA_UNSUPPORTED');
      return;
    }
    generationRef.current += 1;
    const generation = generationRef.current;
    const current = () => alive() && generation === generationRef.current;
    setStarting(true);
    setError(undefined);
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } },
        audio: false,
      });
      if (!current()) {
        stopStream(stream);
        return;
      }
      stopStream(streamRef.current);
      streamRef.current = stream;
      setOn(true);
    } catch {
      if (current()) setError('CAMERA_REFUSED');
    } finally {
      if (current()) setStarting(false);
    }
  };

  // The live preview plays the stream once it is shown.
  useLayoutEffect(() => {
    const video = videoRef.current;
    if (!on || !video || !streamRef.current) return;
    video.srcObject = streamRef.current;
    video.play().catch(() => {
      close();
      setError('CAMERA_UNPLAYABLE');
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per stream shown
  }, [on]);

  const capture = () => {
    const video = videoRef.current;
    if (!video || video.videoWidth === 0 || video.videoHeight === 0) {
      setError('CAMERA_NOT_READY');
      return;
    }
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    canvas.getContext('2d')?.drawImage(video, 0, 0);
    const generation = generationRef.current;
    canvas.toBlob(
      (blob) => {
        if (!alive() || generation !== generationRef.current) return;
        close();
        if (blob) onPicture(new File([blob], 'camera-photo.jpg', { type: 'image/jpeg' }));
      },
      'image/jpeg',
      0.95,
    );
  };

  return { on, starting, start, close, capture };
}

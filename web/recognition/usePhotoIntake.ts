import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { readFileBase64 } from '../core';
import { filesFromDrop } from '../host/droppedFiles';
import type { DialogFailure } from './dialogFailures';
import { photoProblem, photoType } from './photoIntake';
import { makePhotoPreview, releasePhotoPreview, type PhotoPreview } from './photoPreview';

export interface Photo {
  name: string;
  mime: string;
  bytes: number;
  // The file's bytes in Base64, read once when the photo is taken in.
  base64: string;
  preview: PhotoPreview;
}

export type IntakeFailure = Extract<
  DialogFailure,
  'UNSUPPORTED_TYPE' | 'TOO_LARGE' | 'INVALID_INPUT' | 'READ_FAILED'
>;

export interface PhotoIntakeOptions {
  // The status's limit, if there is a status.
  maxBytes: number | undefined;
  alive: () => boolean;
  // A search is running: nothing is taken in.
  busy: () => boolean;
  // A file came in: the camera closes, whatever the file.
  onChoose: () => void;
  // The file passed its checks and its reading starts: the search stops, alert and note clear.
  onRead: () => void;
  // The new photo replaced the old one: its frames and result go with it.
  onTaken: () => void;
  setError: (failure: IntakeFailure) => void;
}

export interface PhotoIntake {
  photo: Photo | undefined;
  reading: boolean;
  take: (file: File | undefined) => void;
  drop: (event: DragEvent) => void;
  // Stops a running read; its completion is dropped.
  abort: () => void;
  clear: () => void;
}

// One chosen photo from the chooser, a drop, a paste or the camera: checked for type and size
// before a byte is read, then read once into Base64 while its preview decodes.
export function usePhotoIntake(options: PhotoIntakeOptions): PhotoIntake {
  const [photo, setPhoto] = useState<Photo | undefined>(undefined);
  const [reading, setReading] = useState(false);
  const photoRef = useRef<Photo | undefined>(undefined);
  const readRef = useRef<AbortController | undefined>(undefined);
  const generationRef = useRef(0);

  const show = (next: Photo | undefined) => {
    if (photoRef.current) releasePhotoPreview(photoRef.current.preview);
    photoRef.current = next;
    setPhoto(next);
  };

  const abort = () => {
    generationRef.current += 1;
    readRef.current?.abort();
    readRef.current = undefined;
    setReading(false);
  };

  const take = (file: File | undefined) => {
    if (!file || readRef.current || options.busy()) return;
    options.onChoose();
    const problem = photoProblem(file, options.maxBytes);
    if (problem) {
      options.setError(problem);
      return;
    }
    options.onRead();
    const mime = photoType(file) ?? file.type;
    generationRef.current += 1;
    const generation = generationRef.current;
    const read = new AbortController();
    readRef.current = read;
    setReading(true);
    const base64 = readFileBase64(file, read.signal);
    void Promise.allSettled([base64, makePhotoPreview(file, mime)]).then(([text, preview]) => {
      const current = generation === generationRef.current && options.alive();
      if (!current || text.status === 'rejected') {
        if (preview.status === 'fulfilled') releasePhotoPreview(preview.value);
      }
      if (!current) return;
      readRef.current = undefined;
      setReading(false);
      if (text.status === 'rejected' || preview.status === 'rejected') {
        const reason =
          text.status === 'rejected' && text.reason instanceof Error ? text.reason.message : '';
        options.setError(reason === 'INVALID_INPUT' ? 'INVALID_INPUT' : 'READ_FAILED');
        return;
      }
      show({
        name: file.name,
        mime,
        bytes: file.size,
        base64: text.value,
        preview: preview.value,
      });
      options.onTaken();
    });
  };

  // Ctrl+V of a picture, wherever the focus is in the dialog.
  const takeRef = useRef(take);
  useLayoutEffect(() => {
    takeRef.current = take;
  });
  useLayoutEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      const pasted = [...(event.clipboardData?.files ?? [])].find((file) => photoType(file));
      if (!pasted) return;
      event.preventDefault();
      takeRef.current(pasted);
    };
    document.addEventListener('paste', onPaste);
    return () => document.removeEventListener('paste', onPaste);
  }, []);

  useLayoutEffect(
    () => () => {
      generationRef.current += 1;
      readRef.current?.abort();
      if (photoRef.current) releasePhotoPreview(photoRef.current.preview);
    },
    [],
  );

  const drop = (event: DragEvent) => {
    event.preventDefault();
    if (readRef.current || options.busy()) return;
    void filesFromDrop(event).then(
      (files) => takeRef.current(files[0]),
      () => undefined,
    );
  };

  return { photo, reading, take, drop, abort, clear: () => show(undefined) };
}

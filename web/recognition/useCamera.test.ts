import { act, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCamera, type CameraOptions } from './useCamera';

function stream() {
  const track = { stop: vi.fn() };
  return { track, stream: { getTracks: () => [track] } as unknown as MediaStream };
}

let secure = true;
let getUserMedia: ReturnType<typeof vi.fn>;

function camera(options: Partial<CameraOptions> = {}) {
  const setError = vi.fn();
  const onPicture = vi.fn();
  const hook = renderHook(() =>
    useCamera({ videoRef: { current: null }, alive: () => true, setError, onPicture, ...options }),
  );
  return { hook, setError, onPicture, current: () => hook.result.current };
}

beforeEach(() => {
  secure = true;
  getUserMedia = vi.fn();
  Object.defineProperty(window, 'isSecureContext', { get: () => secure, configurable: true });
  Object.defineProperty(navigator, 'mediaDevices', {
    value: { getUserMedia },
    configurable: true,
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  Reflect.deleteProperty(navigator, 'mediaDevices');
  Reflect.deleteProperty(window, 'isSecureContext');
});

describe('the camera', () => {
  it('says where it cannot be reached, asking for nothing', async () => {
    secure = false;
    const { current, setError } = camera();
    await act(() => current().start());
    expect(setError).toHaveBeenCalledWith('CAMERA_UNSUPPORTED');
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it('asks for the rear camera only, and turns on when granted', async () => {
    const { stream: granted } = stream();
    getUserMedia.mockResolvedValue(granted);
    const { current, setError } = camera();
    await act(() => current().start());
    expect(getUserMedia).toHaveBeenCalledWith({
      video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } },
      audio: false,
    });
    expect(setError).toHaveBeenCalledWith(undefined);
    expect(current()).toMatchObject({ on: true, starting: false });
  });

  it('says so when refused', async () => {
    getUserMedia.mockRejectedValue(new Error('NotAllowedError'));
    const { current, setError } = camera();
    await act(() => current().start());
    expect(setError).toHaveBeenLastCalledWith('CAMERA_REFUSED');
    expect(current()).toMatchObject({ on: false, starting: false });
  });

  it('stops a stream granted after the user closed it', async () => {
    const { stream: late, track } = stream();
    let grant!: (granted: MediaStream) => void;
    getUserMedia.mockReturnValue(new Promise((resolve) => (grant = resolve)));
    const { current } = camera();
    let started!: Promise<void>;
    await act(() => {
      started = current().start();
    });
    expect(current().starting).toBe(true);
    await act(() => current().close());
    await act(async () => {
      grant(late);
      await started;
    });
    expect(track.stop).toHaveBeenCalled();
    expect(current()).toMatchObject({ on: false, starting: false });
  });

  it('stops its stream when the dialog closes', async () => {
    const { stream: granted, track } = stream();
    getUserMedia.mockResolvedValue(granted);
    const { hook, current } = camera();
    await act(() => current().start());
    hook.unmount();
    expect(track.stop).toHaveBeenCalled();
  });

  it('takes no frame before the preview knows its size', async () => {
    const video = { videoWidth: 0, videoHeight: 0 } as HTMLVideoElement;
    const { current, setError, onPicture } = camera({ videoRef: { current: video } });
    await act(() => current().capture());
    expect(setError).toHaveBeenCalledWith('CAMERA_NOT_READY');
    expect(onPicture).not.toHaveBeenCalled();
  });
});

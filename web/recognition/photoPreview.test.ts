import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { makePhotoPreview, previewWidth, releasePhotoPreview } from './photoPreview';

// Pictures that load at once with the width the test gives.
function picturesOfWidth(width: number | 'broken') {
  vi.stubGlobal(
    'Image',
    class extends EventTarget {
      naturalWidth = width === 'broken' ? 0 : width;
      set src(_: string) {
        queueMicrotask(() => this.dispatchEvent(new Event(width === 'broken' ? 'error' : 'load')));
      }
    },
  );
}

const close = vi.fn();
const bitmap = { width: previewWidth, height: 960, close };
const decode = vi.fn();
const file = new File([new Uint8Array(8)], 'wall.jpg', { type: 'image/jpeg' });

let revoke: MockInstance<typeof URL.revokeObjectURL>;
beforeEach(() => {
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:wall');
  revoke = vi.spyOn(URL, 'revokeObjectURL').mockReturnValue(undefined);
  decode.mockResolvedValue(bitmap);
  vi.stubGlobal('createImageBitmap', decode);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  close.mockClear();
});

describe('the preview of a chosen photo', () => {
  it('is a bitmap scaled while decoding when the photo is wider than the preview', async () => {
    picturesOfWidth(4000);
    expect(await makePhotoPreview(file, 'image/jpeg')).toEqual({ kind: 'bitmap', bitmap });
    expect(decode).toHaveBeenCalledWith(file, {
      resizeWidth: previewWidth,
      resizeQuality: 'medium',
    });
    expect(revoke).toHaveBeenCalledWith('blob:wall');
  });

  it.each([
    ['the photo is no wider than the preview', previewWidth, true],
    ['the picture cannot be read', 'broken' as const, true],
    ['the engine cannot decode it', 4000, false],
  ])('is the file’s own address when %s', async (_, width, decodes) => {
    picturesOfWidth(width);
    if (!decodes) decode.mockRejectedValue(new Error('InvalidStateError'));
    expect(await makePhotoPreview(file, 'image/jpeg')).toEqual({
      kind: 'address',
      url: 'blob:wall',
    });
    await Promise.resolve();
    expect(close).toHaveBeenCalledTimes(decodes ? 1 : 0);
    expect(revoke).not.toHaveBeenCalled();
  });

  it('is the file’s own address where bitmaps cannot be made', async () => {
    vi.stubGlobal('createImageBitmap', undefined);
    expect(await makePhotoPreview(file, 'image/jpeg')).toEqual({
      kind: 'address',
      url: 'blob:wall',
    });
  });

  it('decodes a JPEG straight at a fraction of its size where the engine has a decoder', async () => {
    const frame = { close: vi.fn() };
    const made: unknown[] = [];
    const closed = vi.fn();
    vi.stubGlobal(
      'ImageDecoder',
      class {
        constructor(init: unknown) {
          made.push(init);
        }
        decode = () => Promise.resolve({ image: frame });
        close = closed;
      },
    );
    expect(await makePhotoPreview(file, 'image/jpeg')).toEqual({ kind: 'bitmap', bitmap });
    expect(made).toEqual([
      expect.objectContaining({
        type: 'image/jpeg',
        desiredWidth: previewWidth,
        desiredHeight: previewWidth,
      }),
    ]);
    expect(decode).toHaveBeenCalledWith(frame);
    expect(frame.close).toHaveBeenCalled();
    expect(closed).toHaveBeenCalled();
    expect(revoke).toHaveBeenCalledWith('blob:wall');

    picturesOfWidth(4000);
    await makePhotoPreview(file, 'image/png');
    expect(made).toHaveLength(1);
    expect(decode).toHaveBeenLastCalledWith(
      file,
      expect.objectContaining({ resizeWidth: previewWidth }),
    );
  });

  it('is released as what it is', () => {
    releasePhotoPreview({ kind: 'bitmap', bitmap: bitmap as unknown as ImageBitmap });
    expect(close).toHaveBeenCalled();
    releasePhotoPreview({ kind: 'address', url: 'blob:wall' });
    expect(revoke).toHaveBeenCalledWith('blob:wall');
  });
});

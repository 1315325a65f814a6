// How a chosen photo is shown. A phone photo of 12 megapixels decoded into the page costs far
// more than the few hundred pixels the dialog has for it, so a photo wider than `previewWidth`
// is shown from a bitmap scaled down while it decodes. Frames are fractions of what is shown,
// so they are the same on the original.
export type PhotoPreview =
  { kind: 'bitmap'; bitmap: ImageBitmap } | { kind: 'address'; url: string };

// At least twice as wide as the photo column, for a display of two device pixels to one.
export const previewWidth = 1280;

function naturalWidth(url: string): Promise<number> {
  return new Promise((done, fail) => {
    const image = new Image();
    image.addEventListener('load', () => done(image.naturalWidth));
    image.addEventListener('error', () => fail(new Error('PREVIEW_FAILED')));
    image.src = url;
  });
}

// The preview of a file; its own local address where the photo is small, the engine cannot
// scale while decoding, or decoding fails (the search may still take the file). The photo's
// size is learnt from its header while the scaled decoding already runs.
export async function makePhotoPreview(file: Blob): Promise<PhotoPreview> {
  const url = URL.createObjectURL(file);
  const address: PhotoPreview = { kind: 'address', url };
  if (typeof createImageBitmap !== 'function') return address;
  const scaled = createImageBitmap(file, { resizeWidth: previewWidth, resizeQuality: 'medium' });
  try {
    const [width, bitmap] = await Promise.all([naturalWidth(url), scaled]);
    if (width <= previewWidth) {
      bitmap.close();
      return address;
    }
    URL.revokeObjectURL(url);
    return { kind: 'bitmap', bitmap };
  } catch {
    void scaled.then(
      (bitmap) => bitmap.close(),
      () => undefined,
    );
    return address;
  }
}

export function releasePhotoPreview(preview: PhotoPreview): void {
  if (preview.kind === 'bitmap') preview.bitmap.close();
  else URL.revokeObjectURL(preview.url);
}

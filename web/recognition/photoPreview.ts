// How a chosen photo is shown. A phone photo of 12 megapixels decoded into the page costs far
// more than the few hundred pixels the dialog has for it, so a photo wider than `previewWidth`
// is shown from a bitmap scaled down while it decodes. Frames are fractions of what is shown,
// so they are the same on the original.
export type PhotoPreview =
  { kind: 'bitmap'; bitmap: ImageBitmap } | { kind: 'address'; url: string };

// Twice the widest the photo column gets, for a display of two device pixels to one.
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
// scale while decoding, or decoding fails (the search may still take the file).
export async function makePhotoPreview(file: Blob): Promise<PhotoPreview> {
  const url = URL.createObjectURL(file);
  const address: PhotoPreview = { kind: 'address', url };
  if (typeof createImageBitmap !== 'function') return address;
  try {
    if ((await naturalWidth(url)) <= previewWidth) return address;
    const bitmap = await createImageBitmap(file, {
      resizeWidth: previewWidth,
      resizeQuality: 'medium',
    });
    URL.revokeObjectURL(url);
    return { kind: 'bitmap', bitmap };
  } catch {
    return address;
  }
}

export function releasePhotoPreview(preview: PhotoPreview): void {
  if (preview.kind === 'bitmap') preview.bitmap.close();
  else URL.revokeObjectURL(preview.url);
}

// How a chosen photo is shown. A phone photo of 12 megapixels decoded into the page costs far
// more than the few hundred pixels the dialog has for it, so a large photo is shown from a
// bitmap scaled down while it decodes. Frames are fractions of what is shown, so they are the
// same on the original.
export type PhotoPreview =
  { kind: 'bitmap'; bitmap: ImageBitmap } | { kind: 'address'; url: string };

// At least twice as wide as the photo column, for a display of two device pixels to one.
export const previewWidth = 1280;

// Where the engine has an image decoder, a JPEG decodes straight at a fraction of its size (in
// eighths, the largest that fits the preview), at about half the cost of a whole decode; the
// frame comes turned as the photo's orientation says.
async function decodeScaledJpeg(file: Blob): Promise<ImageBitmap> {
  const decoder = new ImageDecoder({
    data: file.stream(),
    type: 'image/jpeg',
    desiredWidth: previewWidth,
    desiredHeight: previewWidth,
  });
  try {
    const { image } = await decoder.decode();
    try {
      return await createImageBitmap(image);
    } finally {
      image.close();
    }
  } finally {
    decoder.close();
  }
}

function naturalWidth(url: string): Promise<number> {
  return new Promise((done, fail) => {
    const image = new Image();
    image.addEventListener('load', () => done(image.naturalWidth));
    image.addEventListener('error', () => fail(new Error('PREVIEW_FAILED')));
    image.src = url;
  });
}

// Elsewhere the bitmap is scaled while it decodes whole; a photo no wider than the preview
// keeps its own address, so the photo's width is learnt from its header meanwhile.
async function scaledBitmap(file: Blob, url: string): Promise<ImageBitmap | undefined> {
  const scaled = createImageBitmap(file, { resizeWidth: previewWidth, resizeQuality: 'medium' });
  try {
    const [width, bitmap] = await Promise.all([naturalWidth(url), scaled]);
    if (width > previewWidth) return bitmap;
    bitmap.close();
    return undefined;
  } catch (failure) {
    void scaled.then(
      (bitmap) => bitmap.close(),
      () => undefined,
    );
    throw failure;
  }
}

// The preview of a file; its own local address where the photo is small, the engine has no
// bitmaps, or decoding fails (the search may still take the file).
export async function makePhotoPreview(file: Blob, mime: string): Promise<PhotoPreview> {
  const url = URL.createObjectURL(file);
  const address: PhotoPreview = { kind: 'address', url };
  if (typeof createImageBitmap !== 'function') return address;
  try {
    const jpegDecoder = typeof ImageDecoder === 'function' && mime === 'image/jpeg';
    const bitmap = jpegDecoder ? await decodeScaledJpeg(file) : await scaledBitmap(file, url);
    if (!bitmap) return address;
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

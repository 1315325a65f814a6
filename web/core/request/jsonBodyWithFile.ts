// JSON bodies that carry a file as Base64, made without one string of the whole body.

// Bytes read per slice: a multiple of 3, so that the slices' Base64 texts join into the file's
// one Base64 text (no padding inside), and about 1 MiB of text per read.
export const base64SliceBytes = 3 * 256 * 1024;

// The content of a local file as standard Base64, without line breaks.
export function readFileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.addEventListener('load', () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      resolve(url.slice(url.indexOf(',') + 1));
    });
    reader.addEventListener('error', () => reject(reader.error ?? new Error('FILE_UNREADABLE')));
    reader.readAsDataURL(file);
  });
}

// The bytes of JSON.stringify({ ...fields, [fileField]: Base64 of file }) as a Blob of pieces,
// the file field last (one in `fields` is left out); rejects when the file cannot be read.
export async function jsonBodyWithFile(
  fields: Record<string, unknown>,
  fileField: string,
  file: Blob,
): Promise<Blob> {
  const others = JSON.stringify(
    Object.fromEntries(Object.entries(fields).filter(([name]) => name !== fileField)),
  );
  const pieces: BlobPart[] = [
    `${others.slice(0, -1)}${others === '{}' ? '' : ','}${JSON.stringify(fileField)}:"`,
  ];
  // One slice at a time: each read is a task of its own, so input is never held up for long.
  for (let start = 0; start < file.size; start += base64SliceBytes) {
    pieces.push(await readFileBase64(file.slice(start, start + base64SliceBytes)));
  }
  pieces.push('"}');
  return new Blob(pieces, { type: 'application/json' });
}

// JSON bodies that carry a file as Base64, made without one string of the whole body.

// Bytes read per slice: a multiple of 3, so that the slices' Base64 texts join into the file's
// one Base64 text (no padding inside), and half a MiB of text per read.
export const base64SliceBytes = 3 * 128 * 1024;

// The content of a local file as standard Base64, without line breaks. Rejects with
// FILE_UNREADABLE when the file cannot be read, INVALID_INPUT when the reader gives no data
// URL, and CANCELLED once `signal` aborts the read.
export function readFileBase64(file: Blob, signal?: AbortSignal): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    const cancel = () => reader.abort();
    const settle = (outcome: () => void) => {
      signal?.removeEventListener('abort', cancel);
      outcome();
    };
    reader.addEventListener('load', () =>
      settle(() => {
        const url = typeof reader.result === 'string' ? reader.result : '';
        const comma = url.indexOf(',');
        if (comma < 0) reject(new Error('INVALID_INPUT'));
        else resolve(url.slice(comma + 1));
      }),
    );
    reader.addEventListener('error', () => settle(() => reject(new Error('FILE_UNREADABLE'))));
    reader.addEventListener('abort', () => settle(() => reject(new Error('CANCELLED'))));
    if (signal?.aborted) {
      reject(new Error('CANCELLED'));
      return;
    }
    signal?.addEventListener('abort', cancel, { once: true });
    reader.readAsDataURL(file);
  });
}

// The bytes of JSON.stringify({ ...fields, [field]: text }) as a Blob, where the text comes as
// pieces that need no escaping (Base64) and is never joined into one string. The field keeps
// its place among `fields`, or comes last.
export function jsonBodyAround(
  fields: Record<string, unknown>,
  field: string,
  pieces: readonly BlobPart[],
): Blob {
  const entries = Object.entries(fields);
  const at = entries.findIndex(([name]) => name === field);
  const members = (list: [string, unknown][]) =>
    JSON.stringify(Object.fromEntries(list)).slice(1, -1);
  const before = members(at < 0 ? entries : entries.slice(0, at));
  const after = members(at < 0 ? [] : entries.slice(at + 1));
  return new Blob(
    [
      `{${before}${before ? ',' : ''}${JSON.stringify(field)}:"`,
      ...pieces,
      `"${after ? ',' : ''}${after}}`,
    ],
    { type: 'application/json' },
  );
}

const pieceReads = new WeakMap<Blob, Promise<Blob[]>>();

// The Base64 of a file as Blobs of its pieces, read once per file: a view may start it when the
// file is chosen, so that the send finds its body made. A failed read is tried again next time.
export function readBase64Pieces(file: Blob): Promise<Blob[]> {
  const known = pieceReads.get(file);
  if (known) return known;
  // Every slice is read at once and each text becomes a Blob as it arrives: the browser reads
  // while the page encodes, each piece is a short task of its own, and its text is let go.
  const reads: Promise<Blob>[] = [];
  for (let start = 0; start < file.size; start += base64SliceBytes) {
    const slice = file.slice(start, start + base64SliceBytes);
    reads.push(readFileBase64(slice).then((text) => new Blob([text])));
  }
  const read = Promise.all(reads);
  pieceReads.set(file, read);
  read.catch(() => pieceReads.delete(file));
  return read;
}

// jsonBodyAround with the Base64 of a file; rejects when the file cannot be read.
export async function jsonBodyWithFile(
  fields: Record<string, unknown>,
  fileField: string,
  file: Blob,
): Promise<Blob> {
  return jsonBodyAround(fields, fileField, await readBase64Pieces(file));
}

import { describe, expect, it, vi } from 'vitest';
import { base64SliceBytes, jsonBodyWithFile, readBase64Pieces } from './jsonBodyWithFile';

const slice = base64SliceBytes;

// Bytes that differ from slice to slice, so that a piece out of place shows.
function fileOf(size: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + (i >> 10)) & 0xff;
  return bytes;
}

// What the one-string body puts on the wire: the UTF-8 bytes of the whole JSON text.
function oneStringBody(fields: Record<string, unknown>, fileField: string, bytes: Uint8Array) {
  const text = JSON.stringify({ ...fields, [fileField]: Buffer.from(bytes).toString('base64') });
  return new TextEncoder().encode(text);
}

// Where the body first differs from the expected bytes (-1: nowhere, the same length).
async function firstDifference(body: Blob, expected: Uint8Array): Promise<number> {
  const actual = new Uint8Array(await body.arrayBuffer());
  const length = Math.min(actual.length, expected.length);
  for (let i = 0; i < length; i++) if (actual[i] !== expected[i]) return i;
  return actual.length === expected.length ? -1 : length;
}

describe('JSON body with a file, made from pieces', () => {
  const fields = { name: 'plan.pdf', mime: 'application/pdf', text: '', clientMessageId: 'id-1' };

  it.each([0, 1, 2, 3, 4, slice - 1, slice, slice + 1, 2 * slice + 2, 3 * slice])(
    'equals the one-string body for a file of %i bytes',
    async (size) => {
      const bytes = fileOf(size);
      const body = await jsonBodyWithFile(fields, 'dataBase64', new Blob([bytes]));
      expect(await firstDifference(body, oneStringBody(fields, 'dataBase64', bytes))).toBe(-1);
    },
  );

  it.each<[string, Record<string, unknown>]>([
    ['quotes and backslashes', { text: 'say "hi" \\ bye', 'a"key': 1 }],
    ['Chinese and other non-ASCII text', { text: '见附件：花色 ✓ 😀', name: '图纸.pdf' }],
    ['control characters and line separators', { text: 'a\nb\tc\u0001\u001f\u2028\u2029' }],
    ['a lone surrogate', { text: 'x\ud800y' }],
    ['nested values, numbers and null', { regions: [{ x: 0.25, y: 1 }], mode: null, n: -0 }],
    ['no other field', {}],
    ['the file field among the others, where it stays', { mime: 'a', dataBase64: '', mode: 'b' }],
  ])('equals the one-string body with %s', async (_, others) => {
    const bytes = fileOf(5);
    const body = await jsonBodyWithFile(others, 'dataBase64', new Blob([bytes]));
    expect(await firstDifference(body, oneStringBody(others, 'dataBase64', bytes))).toBe(-1);
  });

  it('puts the file under its own field, escaped, in place of a field of that name', async () => {
    const bytes = fileOf(3);
    const body = await jsonBodyWithFile(
      { 'da"ta': 'old', mode: 'whole' },
      'da"ta',
      new Blob([bytes]),
    );
    expect(JSON.parse(await body.text())).toEqual({ mode: 'whole', 'da"ta': 'AAcO' });
  });
});

describe('the pieces of a file read ahead', () => {
  it('are read once per file, and read again after a failure', async () => {
    const file = new Blob([fileOf(slice + 5)]);
    const first = readBase64Pieces(file);
    expect(readBase64Pieces(file)).toBe(first);
    expect(await (await jsonBodyWithFile({}, 'dataBase64', file)).text()).toBe(
      JSON.stringify({ dataBase64: Buffer.from(fileOf(slice + 5)).toString('base64') }),
    );

    const broken = new Blob([fileOf(3)]);
    const read = vi.spyOn(FileReader.prototype, 'readAsDataURL').mockImplementationOnce(function (
      this: FileReader,
    ) {
      setTimeout(() => this.dispatchEvent(new ProgressEvent('error')));
    });
    await expect(readBase64Pieces(broken)).rejects.toBeTruthy();
    read.mockRestore();
    expect(await (await readBase64Pieces(broken))[0]?.text()).toBe('AAcO');
  });
});

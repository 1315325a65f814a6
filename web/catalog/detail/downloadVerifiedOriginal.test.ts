import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken, type ApiError } from '../../core';
import type { OriginalFile } from '../catalogItem';
import { downloadVerifiedOriginal, maxOriginalBytes } from './downloadVerifiedOriginal';

const content = new TextEncoder().encode('TALVERO original bytes, verified before use.');
let digest = '';

const original = (extra: Partial<OriginalFile> = {}): OriginalFile => ({
  url: `/api/v1/catalog/materials/material-${'0'.repeat(24)}/assets/original/2`,
  sha256: digest,
  bytes: content.byteLength,
  name: 'oak.png',
  ...extra,
});

// A body that hands out the given chunks and counts what was read of it.
function streamOf(chunks: Uint8Array[], onPull: (index: number) => void = () => undefined) {
  let index = 0;
  const reads = { count: 0, cancelled: false };
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      reads.count += 1;
      onPull(index);
      if (index < chunks.length) controller.enqueue(chunks[index++]);
      else controller.close();
    },
    cancel() {
      reads.cancelled = true;
    },
  });
  return { body, reads };
}

function serve(response: Response) {
  const fetchStub = vi.fn(() => Promise.resolve(response));
  vi.stubGlobal('fetch', fetchStub);
  return fetchStub;
}

const halves = (bytes: Uint8Array) => [bytes.slice(0, 20), bytes.slice(20)];

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (failure) {
    return failure;
  }
  throw new Error('expected a failure');
}

beforeEach(async () => {
  const hash = await crypto.subtle.digest('SHA-256', content);
  digest = Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
  setSessionToken('token-1');
});

afterEach(() => {
  clearSession();
  vi.unstubAllGlobals();
});

describe('downloadVerifiedOriginal', () => {
  it('hands out the bytes once count and digest match, with whole percents', async () => {
    const fetchStub = serve(new Response(streamOf(halves(content)).body));
    const progress: number[] = [];
    const blob = await downloadVerifiedOriginal(original(), new AbortController().signal, (p) =>
      progress.push(p),
    );
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(content);
    expect(blob.type).toBe('application/octet-stream');
    expect(progress).toEqual([Math.floor((20 / content.byteLength) * 100), 100]);
    const [url, init] = fetchStub.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/api\/v1\/catalog\/materials\/material-0{24}\/assets\/original\/2$/);
    expect(new Headers(init.headers).get('authorization')).toBe('Bearer token-1');
  });

  it.each([
    ['an uppercase digest', () => ({ sha256: digest.toUpperCase() })],
    ['no bytes', () => ({ bytes: 0 })],
    ['one byte over the limit', () => ({ bytes: maxOriginalBytes + 1 })],
    ['a fractional size', () => ({ bytes: 10.5 })],
    ['a name with a slash', () => ({ name: 'a/b.png' })],
    ['a name with a line feed', () => ({ name: 'a\nb.png' })],
    ['an empty name', () => ({ name: '' })],
    ['a foreign address', () => ({ url: 'https://elsewhere.example/x' })],
    [
      'the staff path at index 1',
      () => ({
        url: `/api/v1/staff-materials/materials/material-${'0'.repeat(24)}/assets/original/1`,
      }),
    ],
  ])('refuses %s before sending anything', async (_, change) => {
    const fetchStub = serve(new Response(content));
    const failure = await failureOf(
      downloadVerifiedOriginal(original(change()), new AbortController().signal, () => undefined),
    );
    expect((failure as Error).message).toBe('INVALID_SOURCE');
    expect(fetchStub).not.toHaveBeenCalled();
  });

  it('accepts the staff path at index 0', async () => {
    serve(new Response(content));
    const staff = `/api/v1/staff-materials/materials/material-${'0'.repeat(24)}/assets/original/0`;
    await expect(
      downloadVerifiedOriginal(
        original({ url: staff }),
        new AbortController().signal,
        () => undefined,
      ),
    ).resolves.toBeInstanceOf(Blob);
  });

  it('cuts an oversize body as soon as the count passes the size, reading no further', async () => {
    const extra = new Uint8Array([...content, 33]);
    const { body, reads } = streamOf([extra.slice(0, 20), extra.slice(20), new Uint8Array(100)]);
    serve(new Response(body));
    const failure = await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    );
    expect((failure as Error).message).toBe('SOURCE_SIZE_MISMATCH');
    expect(reads.cancelled).toBe(true);
    expect(reads.count).toBeLessThanOrEqual(3);
  });

  it.each([
    ['a short body', () => content.slice(0, -1), 'SOURCE_SIZE_MISMATCH'],
    ['a wrong digest', () => new Uint8Array(content).fill(65), 'SOURCE_HASH_MISMATCH'],
  ])('fails on %s', async (_, bytes, code) => {
    serve(new Response(bytes()));
    const failure = await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    );
    expect((failure as Error).message).toBe(code);
  });

  it.each([
    [401, 401, 'Your session expired. Sign in again'],
    [403, 403, 'This source file is no longer accessible'],
    [404, 404, 'This source file is no longer accessible'],
  ])('reports a %s answer as an ApiError %s', async (status, expected, message) => {
    document.documentElement.lang = 'en';
    serve(new Response('no', { status }));
    const failure = (await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    )) as ApiError;
    document.documentElement.lang = 'zh-CN';
    expect(failure.status).toBe(expected);
    expect(failure.message).toBe(message);
  });

  it('reports another failed status as unavailable, and asks nothing without a token', async () => {
    serve(new Response('x', { status: 500 }));
    const failure = await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    );
    expect((failure as Error).message).toBe('SOURCE_UNAVAILABLE');
    clearSession();
    const fetchStub = serve(new Response(content));
    const signedOut = (await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    )) as ApiError;
    expect(signedOut.status).toBe(401);
    expect(fetchStub).not.toHaveBeenCalled();
  });

  it('stops at the next chunk when the account changes, and on abort', async () => {
    const { body } = streamOf(halves(content), (index) => {
      if (index === 1) setSessionToken('token-2');
    });
    serve(new Response(body));
    const changed = (await failureOf(
      downloadVerifiedOriginal(original(), new AbortController().signal, () => undefined),
    )) as ApiError;
    expect(changed.status).toBe(401);
    expect(changed.message).toBe('登录身份已变化，原图下载已取消');

    const controller = new AbortController();
    serve(new Response(streamOf(halves(content), () => controller.abort()).body));
    const aborted = await failureOf(
      downloadVerifiedOriginal(original(), controller.signal, () => undefined),
    );
    expect((aborted as DOMException).name).toBe('AbortError');
  });
});

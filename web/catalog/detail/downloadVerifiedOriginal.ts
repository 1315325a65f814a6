import { ApiError, getServerBase, getSessionToken, pickText } from '../../core';
import type { OriginalFile } from '../catalogItem';

export const maxOriginalBytes = 134_217_728;

const originalPaths = [
  /^\/api\/v1\/catalog\/materials\/material-[a-f0-9]{24}\/assets\/original\/\d+$/,
  /^\/api\/v1\/staff-materials\/materials\/material-[a-f0-9]{24}\/assets\/original\/0$/,
];

// Every rule an original's record must meet before anything is sent for it.
export function isValidOriginal(original: unknown): original is OriginalFile {
  if (typeof original !== 'object' || original === null) return false;
  const { url, sha256, bytes, name } = original as Record<string, unknown>;
  return (
    typeof url === 'string' &&
    originalPaths.some((path) => path.test(url)) &&
    typeof sha256 === 'string' &&
    /^[a-f0-9]{64}$/.test(sha256) &&
    typeof bytes === 'number' &&
    Number.isInteger(bytes) &&
    bytes >= 1 &&
    bytes <= maxOriginalBytes &&
    typeof name === 'string' &&
    name !== '' &&
    !/[\\/\r\n]/.test(name)
  );
}

function accountChanged(): ApiError {
  return new ApiError(
    401,
    pickText('登录身份已变化，原图下载已取消', 'Account changed; original download cancelled'),
  );
}

function hex(digest: ArrayBuffer): string {
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Streams an original with the session's token and hands its bytes out only once their count
// and SHA-256 match the record. The bytes land in one buffer of the declared size as they
// arrive, so the file is held once; a body that runs past that size is cut at once.
export async function downloadVerifiedOriginal(
  original: OriginalFile,
  signal: AbortSignal,
  onProgress: (percent: number) => void,
): Promise<Blob> {
  if (!isValidOriginal(original)) throw new Error('INVALID_SOURCE');
  const base = getServerBase();
  const token = getSessionToken();
  if (token === '') {
    throw new ApiError(401, pickText('登录后可下载原文件', 'Sign in to download originals'));
  }
  const stillCurrent = () => {
    signal.throwIfAborted();
    if (getSessionToken() !== token || getServerBase() !== base) throw accountChanged();
  };

  const response = await fetch(new URL(base).origin + original.url, {
    headers: { Authorization: `Bearer ${token}` },
    signal,
  });
  if (response.status === 401) {
    throw new ApiError(
      401,
      pickText('登录已过期，请重新登录', 'Your session expired. Sign in again'),
    );
  }
  if (response.status === 403 || response.status === 404) {
    throw new ApiError(
      response.status,
      pickText('此源文件已无法访问', 'This source file is no longer accessible'),
    );
  }
  if (!response.ok || !response.body) throw new Error('SOURCE_UNAVAILABLE');

  const bytes = new Uint8Array(original.bytes);
  const reader = response.body.getReader();
  let count = 0;
  let reported = -1;
  for (;;) {
    const { done, value } = await reader.read();
    try {
      stillCurrent();
    } catch (failure) {
      void reader.cancel();
      throw failure;
    }
    if (done) break;
    if (count + value.byteLength > original.bytes) {
      void reader.cancel();
      throw new Error('SOURCE_SIZE_MISMATCH');
    }
    bytes.set(value, count);
    count += value.byteLength;
    const percent = Math.floor((count / original.bytes) * 100);
    if (percent !== reported) {
      reported = percent;
      onProgress(percent);
    }
  }
  if (count !== original.bytes) throw new Error('SOURCE_SIZE_MISMATCH');
  const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
  stillCurrent();
  if (digest !== original.sha256) throw new Error('SOURCE_HASH_MISMATCH');
  return new Blob([bytes], { type: 'application/octet-stream' });
}

import { describe, expect, it } from 'vitest';
import { clearFileCache, fileCacheKey, readCachedFile, storeCachedFile } from './fileCache';

describe('file cache', () => {
  // Expected digests computed independently (DJB2 over UTF-16 units, base 36).
  it.each([
    ['', 'f-1', 'yby4u:f-1'],
    ['anonymous', 'f-1', 'yby4u:f-1'],
    ['tok-1', 'f-2', '4k7wsx:f-2'],
    ['令牌', 'f-3', '3wid1:f-3'],
    ['a😀', 'f-4', '38bdk3:f-4'],
    ['x'.repeat(40), 'f-5', '1iiz35x:f-5'],
  ])('keys token %j and file %s as %s', (token, fileId, key) => {
    expect(fileCacheKey(token, fileId)).toBe(key);
  });

  it('keeps a file per account key until emptied', () => {
    const record = { name: 'a.pdf', mime: 'application/pdf', dataBase64: 'JVBE' };
    storeCachedFile(fileCacheKey('tok-1', 'f-1'), record);
    expect(readCachedFile(fileCacheKey('tok-1', 'f-1'))).toBe(record);
    expect(readCachedFile(fileCacheKey('tok-2', 'f-1'))).toBeUndefined();
    clearFileCache();
    expect(readCachedFile(fileCacheKey('tok-1', 'f-1'))).toBeUndefined();
  });
});

// Attachment contents read under the current session, so a thumbnail shown again and a
// later save of the same file make no second request. The session store empties it.

export interface FileRecord {
  name: string;
  mime: string;
  dataBase64: string;
  [member: string]: unknown;
}

const records = new Map<string, FileRecord>();

// DJB2 over UTF-16 code units: the token itself never becomes part of a key.
function djb2Base36(text: string): string {
  let hash = 5381;
  for (let i = 0; i < text.length; i++) {
    hash = (hash * 33 + text.charCodeAt(i)) >>> 0;
  }
  return hash.toString(36);
}

export function fileCacheKey(token: string, fileId: string): string {
  return `${djb2Base36(token || 'anonymous')}:${fileId}`;
}

export function readCachedFile(key: string): FileRecord | undefined {
  return records.get(key);
}

export function storeCachedFile(key: string, record: FileRecord): void {
  records.set(key, record);
}

export function clearFileCache(): void {
  records.clear();
}

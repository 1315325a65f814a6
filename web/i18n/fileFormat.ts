import type { Language } from './language';

function byteCount(bytes: unknown): number {
  return typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : 0;
}

// Units stay the same in both languages.
export function formatBytes(bytes: unknown): string {
  const count = byteCount(bytes);
  if (count < 1024) return `${count} B`;
  if (count < 1048576) return `${Math.round(count / 1024)} KB`;
  return `${(count / 1048576).toFixed(1)} MB`;
}

export function mimeLabel(type: string, language: Language): string {
  if (type.startsWith('image/')) return language === 'en' ? 'image' : '图片';
  if (type === 'application/pdf') return 'PDF';
  if (type !== '') return type.slice(type.lastIndexOf('/') + 1);
  return language === 'en' ? 'file' : '文件';
}

// Full-width parentheses: in English the document translator turns them into Latin ones.
export function fileLabel(file: { name: string; bytes: unknown }): string {
  return `${file.name}（${Math.max(1, Math.round(byteCount(file.bytes) / 1024))} KB）`;
}

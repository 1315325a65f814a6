import { getServerBase } from '../../core';

export interface Bilingual {
  zh: string;
  en?: string;
}

export type MediaView = 'full' | 'upper' | 'lower';

export interface MediaItem {
  id: string;
  url: string;
  thumbnail?: string;
  label?: Bilingual;
  caption?: Bilingual;
  view?: MediaView;
  portrait?: boolean;
  kind?: string;
}

const mediaPath =
  /^\/api\/v1\/(?:media\/assets\/[a-f0-9]{64}|(?:catalog|staff-materials)\/materials\/material-[a-f0-9]{24}\/assets\/(?:preview|hd)\/\d+)$/;

// Only the server's own media asset paths become picture sources, on the current server;
// anything else, absolute addresses included, is no picture at all.
export function resolveMediaUrl(path: string | undefined): string {
  if (path === undefined || !mediaPath.test(path)) return '';
  return new URL(getServerBase()).origin + path;
}

// The text of a zh/en pair in the language; English falls back to the Chinese.
export function pickBilingual(text: Bilingual | undefined, zh: boolean): string {
  if (!text) return '';
  return zh ? text.zh : text.en || text.zh;
}

export function isVisualization(kind: string | undefined): boolean {
  if (kind === undefined) return false;
  return (
    kind.includes('visualization') || kind.startsWith('ai-') || kind === 'material-replacement'
  );
}

function record(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null
    ? (value as Record<string, unknown>)
    : undefined;
}

export function readBilingual(value: unknown): Bilingual | undefined {
  const text = record(value);
  if (!text || typeof text.zh !== 'string') return undefined;
  return typeof text.en === 'string' ? { zh: text.zh, en: text.en } : { zh: text.zh };
}

// A media entry as the server sent it, or none when it lacks an id or a picture path.
export function readMediaItem(value: unknown): MediaItem | undefined {
  const raw = record(value);
  if (!raw || typeof raw.id !== 'string' || typeof raw.url !== 'string') return undefined;
  const view = raw.view === 'upper' || raw.view === 'lower' ? raw.view : 'full';
  return {
    id: raw.id,
    url: raw.url,
    thumbnail: typeof raw.thumbnail === 'string' ? raw.thumbnail : undefined,
    label: readBilingual(raw.label),
    caption: readBilingual(raw.caption),
    view,
    portrait: raw.portrait === true,
    kind: typeof raw.kind === 'string' ? raw.kind : undefined,
  };
}

export function readMediaItems(value: unknown): MediaItem[] {
  return Array.isArray(value) ? value.map(readMediaItem).filter((item) => item !== undefined) : [];
}

import { readCatalogItems, type CatalogItem } from '../catalogItem';

// What the series filter sends when no series is chosen; also the value kept in the cache.
export const allSeries = '全部';

export const maxQueryLength = 160;

export interface SeriesTab {
  key: string;
  zh: string;
  en?: string;
}

export interface LibraryAnswer {
  items: CatalogItem[];
  categories?: SeriesTab[];
  readable: boolean;
  sourcePath?: string;
}

// `GET /catalog/library?…`: `search` only for a non-empty trimmed query, `series` only for a
// chosen series, form-encoded; with neither the request ends in a bare "?".
export function libraryPath(query: string, series: string): string {
  const params = new URLSearchParams();
  const search = query.trim();
  if (search !== '') params.set('search', search);
  if (series !== allSeries) params.set('series', series);
  return `/catalog/library?${params.toString()}`;
}

// The key of what a load shows: the list on screen and its scroll position belong to it.
export function libraryKey(query: string, series: string): string {
  return JSON.stringify(['catalog', query.trim(), series]);
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
}

function readCategories(value: unknown): SeriesTab[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const tabs: SeriesTab[] = [];
  for (const entry of value) {
    const { id, name } = record(entry);
    const { zh, en } = record(name);
    if (typeof id !== 'string' || id === '' || typeof zh !== 'string' || zh === '') continue;
    tabs.push(typeof en === 'string' && en !== '' ? { key: id, zh, en } : { key: id, zh });
  }
  return tabs;
}

function readSourcePath(answer: Record<string, unknown>): string | undefined {
  if (typeof answer.sourcePath === 'string' && answer.sourcePath !== '') return answer.sourcePath;
  const attempts = answer.sourceAttempts;
  if (Array.isArray(attempts) && typeof attempts[0] === 'string' && attempts[0] !== '') {
    return attempts[0];
  }
  return undefined;
}

export function readLibraryAnswer(raw: unknown): LibraryAnswer {
  const answer = record(raw);
  return {
    items: readCatalogItems(answer.items),
    categories: readCategories(answer.categories),
    readable: answer.sourceReadable !== false,
    sourcePath: readSourcePath(answer),
  };
}

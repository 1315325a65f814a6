// One pattern as the server describes it. The client reads it and never changes it.

export interface LocalizedName {
  zh: string;
  en?: string;
}

export interface Thickness {
  value: number | string;
  unit: string;
}

export interface SheetSize {
  width: number | string;
  height: number | string;
  unit: string;
}

// A downloadable source file; the download checks every field before it sends anything.
export interface OriginalFile {
  url: string;
  sha256: string;
  bytes: number;
  name: string;
}

export interface CatalogItem {
  id: string;
  slug?: string;
  code: string;
  name: LocalizedName;
  series: string;
  seriesLabel: string;
  seriesLabelEn?: string;
  category: string;
  categoryLabel: string;
  colorFamily: string;
  colorFamilyLabel: string;
  shade: string;
  texture: string;
  textureLabel: string;
  finish: string;
  materials: string[];
  applications: string[];
  thickness: Thickness[];
  sheetSizes: SheetSize[];
  steelOptions: string[];
  // A server path below /api/v1/ or an absolute address; empty without a preview.
  thumbnail: string;
  // Only its presence counts: it allows the enlarged preview.
  fullSheetImage?: unknown;
  originals: OriginalFile[];
  sourceVerified: boolean;
  verificationStatus: string;
  matchStatus?: string;
  matchNote?: string;
  needsReview: string[];
}

type RawRecord = Record<string, unknown>;

function isRecord(value: unknown): value is RawRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : [];
}

function records<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter(isRecord) as T[]) : [];
}

// The Chinese name is what every view shows; a record without one borrows its code.
function readName(value: unknown, code: string): LocalizedName | undefined {
  const zh = isRecord(value) ? text(value.zh).trim() : '';
  if (zh !== '') {
    const en = isRecord(value) ? optionalText(value.en) : undefined;
    return en === undefined ? { zh } : { zh, en };
  }
  return code.trim() !== '' ? { zh: code.trim() } : undefined;
}

// Reads one pattern as the server sent it: missing lists become empty, a missing preview empty
// text, and fields of the wrong type their empty form, so that no view can trip over a record.
// A record without an id or any name to show is dropped (undefined).
export function readCatalogItem(raw: unknown): CatalogItem | undefined {
  if (!isRecord(raw)) return undefined;
  const id = text(raw.id);
  const code = text(raw.code);
  const name = readName(raw.name, code);
  if (id === '' || !name) return undefined;
  const item: CatalogItem = {
    ...(raw as Partial<CatalogItem>),
    id,
    code,
    name,
    series: text(raw.series),
    seriesLabel: text(raw.seriesLabel),
    category: text(raw.category),
    categoryLabel: text(raw.categoryLabel),
    colorFamily: text(raw.colorFamily),
    colorFamilyLabel: text(raw.colorFamilyLabel),
    shade: text(raw.shade),
    texture: text(raw.texture),
    textureLabel: text(raw.textureLabel),
    finish: text(raw.finish),
    materials: texts(raw.materials),
    applications: texts(raw.applications),
    thickness: records(raw.thickness),
    sheetSizes: records(raw.sheetSizes),
    steelOptions: texts(raw.steelOptions),
    thumbnail: text(raw.thumbnail),
    originals: records(raw.originals),
    sourceVerified: raw.sourceVerified === true,
    verificationStatus: text(raw.verificationStatus),
    needsReview: texts(raw.needsReview),
  };
  for (const key of ['slug', 'seriesLabelEn', 'matchStatus', 'matchNote'] as const) {
    const value = optionalText(raw[key]);
    if (value === undefined) delete item[key];
    else item[key] = value;
  }
  return item;
}

// The usable records of a server list, in its order.
export function readCatalogItems(raw: unknown): CatalogItem[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(readCatalogItem).filter((item) => item !== undefined);
}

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

function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

// Fills in what the server may leave out: missing lists are empty, a missing preview is empty.
export function readCatalogItem(raw: unknown): CatalogItem {
  const item = (typeof raw === 'object' && raw !== null ? raw : {}) as Partial<
    Record<keyof CatalogItem, unknown>
  >;
  return {
    ...(item as CatalogItem),
    materials: list(item.materials),
    applications: list(item.applications),
    thickness: list(item.thickness),
    sheetSizes: list(item.sheetSizes),
    steelOptions: list(item.steelOptions),
    originals: list(item.originals),
    needsReview: list(item.needsReview),
    thumbnail: typeof item.thumbnail === 'string' ? item.thumbnail : '',
  };
}

import type { CatalogItem } from '../catalogItem';

export type SteelMap = ReadonlyMap<string, string[]>;

// `GET /catalog/steel-reference`: the options of the entries matched to their source.
export function readSteelMap(raw: unknown): SteelMap {
  const items = (typeof raw === 'object' && raw !== null ? (raw as { items?: unknown }) : {}).items;
  const map = new Map<string, string[]>();
  if (!Array.isArray(items)) return map;
  for (const entry of items as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, sourceMatched, steelOptions } = entry as Record<string, unknown>;
    if (typeof id !== 'string' || sourceMatched !== true || !Array.isArray(steelOptions)) continue;
    map.set(
      id,
      steelOptions.filter((option): option is string => typeof option === 'string'),
    );
  }
  return map;
}

// The record with the reference's steel options in place of its own, where there are any.
export function withSteelOptions(item: CatalogItem, steel: SteelMap): CatalogItem {
  const options = steel.get(item.id);
  return options ? { ...item, steelOptions: options } : item;
}

// The options the tile's steel line shows after "钢板 · ": those that are not empty.
export function shownSteelOptions(options: readonly string[]): string[] {
  return options.filter((option) => option.trim() !== '');
}

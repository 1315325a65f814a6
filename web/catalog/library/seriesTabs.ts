import type { CatalogItem } from '../catalogItem';
import type { SeriesTab } from './libraryAnswer';

// The business's matched-grain collection (floor line, home line) and the solid colours, shown
// until a load brings tabs of its own.
export const builtInTabs: readonly SeriesTab[] = [
  { key: 'matched-floor', zh: '对纹地板系列', en: 'Matched-Grain Floor Series' },
  { key: 'matched-home', zh: '对纹家居系列', en: 'Matched-Grain Home Series' },
  { key: 'solid', zh: '纯色', en: 'Solid colour' },
];

const [floorTab, homeTab, solidTab] = builtInTabs;
const builtInKeys = new Set(builtInTabs.map((tab) => tab.key));

// The tabs after a load: the server's categories when it sends them; otherwise the tabs seen so
// far with the series of the new items, the collection first and the solid colours last.
export function nextSeriesTabs(
  current: readonly SeriesTab[],
  items: readonly CatalogItem[],
  categories: readonly SeriesTab[] | undefined,
): SeriesTab[] {
  if (categories) return [...categories];
  const seen = new Map(current.map((tab) => [tab.key, tab]));
  for (const item of items) {
    if (item.series === '') continue;
    const builtIn = builtInTabs.find((tab) => tab.key === item.series);
    seen.set(item.series, {
      key: item.series,
      zh: item.seriesLabel || item.series,
      ...(builtIn?.en ? { en: builtIn.en } : {}),
    });
  }
  return [
    seen.get(floorTab.key) ?? floorTab,
    seen.get(homeTab.key) ?? homeTab,
    ...[...seen.values()].filter((tab) => !builtInKeys.has(tab.key)),
    seen.get(solidTab.key) ?? solidTab,
  ];
}

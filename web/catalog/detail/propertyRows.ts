import type { CatalogItem } from '../catalogItem';

export interface PropertyRow {
  zh: string;
  en: string;
  // The value as the pieces it is shown in: each piece is a text of its own, so that the
  // translator can look up every catalogue word; the separators stand between them.
  pieces: string[];
  separator: string;
}

const single = (value: string) => (value === '' ? [] : [value]);

// The rows of the pattern's property table, in order. A row without pieces reads "待确认".
export function propertyRows(item: CatalogItem): PropertyRow[] {
  const row = (zh: string, en: string, pieces: string[], separator = '') => ({
    zh,
    en,
    pieces,
    separator,
  });
  return [
    row('编号', 'Code', single(item.code)),
    row('系列', 'Series', single(item.seriesLabel || item.series)),
    row('类别', 'Category', single(item.categoryLabel || item.category)),
    row('色系', 'Colour family', single(item.colorFamilyLabel || item.colorFamily)),
    row('明暗', 'Shade', single(item.shade)),
    row('纹理', 'Texture', single(item.textureLabel || item.texture)),
    row('饰面', 'Finish', single(item.finish)),
    row('材料', 'Material', item.materials, '、'),
    row('应用', 'Applications', item.applications, '、'),
    row(
      '厚度',
      'Thickness',
      item.thickness.map((entry) => `${entry.value}${entry.unit}`),
      ' / ',
    ),
    row(
      '板幅',
      'Sheet size',
      item.sheetSizes.map((size) => `${size.width}×${size.height}${size.unit}`),
      ' / ',
    ),
    // Empty options are kept: they show as gaps between the separators.
    row(
      '钢板选项',
      'Steel plate options',
      item.steelOptions.every((option) => option === '') ? [] : item.steelOptions,
      ' / ',
    ),
  ];
}

const reviewInEnglish: Readonly<Record<string, string>> = {
  材质与样品规格: 'Material and sample details',
  正式云端上架状态: 'Cloud publication status',
};

const cloudStatus = '正式云端上架状态';

// The points still to confirm that the disclaimer names: at most five, and the cloud status
// only against the local development server.
export function reviewPoints(needsReview: readonly string[], localServer: boolean, zh: boolean) {
  return needsReview
    .filter((point) => localServer || point !== cloudStatus)
    .slice(0, 5)
    .map((point) => (zh ? point : (reviewInEnglish[point] ?? point)));
}

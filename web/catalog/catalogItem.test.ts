import { describe, expect, it } from 'vitest';
import { readCatalogItem } from './catalogItem';

const sent = {
  id: 'm-1',
  code: 'TV-101',
  name: { zh: '雾银拉丝' },
  series: 'brushed',
  seriesLabel: '拉丝',
  sourceVerified: true,
  verificationStatus: 'verified',
};

describe('readCatalogItem', () => {
  it('gives every missing list as empty and a missing preview as empty text', () => {
    expect(readCatalogItem(sent)).toEqual({
      ...sent,
      materials: [],
      applications: [],
      thickness: [],
      sheetSizes: [],
      steelOptions: [],
      originals: [],
      needsReview: [],
      thumbnail: '',
    });
  });

  it('keeps what the server sent, null lists counting as missing', () => {
    const item = readCatalogItem({
      ...sent,
      materials: ['304 不锈钢'],
      sheetSizes: [{ width: 1219, height: 2438, unit: 'mm' }],
      steelOptions: ['', '0.8 mm'],
      needsReview: null,
      thumbnail: '/api/v1/catalog/materials/material-0123456789abcdef01234567/assets/preview/0',
      fullSheetImage: { url: '/x' },
      matchStatus: 'missing-image',
    });
    expect(item.materials).toEqual(['304 不锈钢']);
    expect(item.sheetSizes).toEqual([{ width: 1219, height: 2438, unit: 'mm' }]);
    expect(item.steelOptions).toEqual(['', '0.8 mm']);
    expect(item.needsReview).toEqual([]);
    expect(item.thumbnail).toMatch(/^\/api\/v1\/catalog\//);
    expect(item.fullSheetImage).toEqual({ url: '/x' });
    expect(item.matchStatus).toBe('missing-image');
  });
});

import { describe, expect, it } from 'vitest';
import { readCatalogItem, readCatalogItems } from './catalogItem';

const sent = {
  id: 'm-1',
  code: 'TV-101',
  name: { zh: '雾银拉丝' },
  series: 'brushed',
  seriesLabel: '拉丝',
  sourceVerified: true,
  verificationStatus: 'verified',
};

const emptyFields = {
  category: '',
  categoryLabel: '',
  colorFamily: '',
  colorFamilyLabel: '',
  shade: '',
  texture: '',
  textureLabel: '',
  finish: '',
};

describe('readCatalogItem', () => {
  it('gives every missing list as empty and a missing preview as empty text', () => {
    expect(readCatalogItem(sent)).toEqual({
      ...sent,
      ...emptyFields,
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
    expect(item?.materials).toEqual(['304 不锈钢']);
    expect(item?.sheetSizes).toEqual([{ width: 1219, height: 2438, unit: 'mm' }]);
    expect(item?.steelOptions).toEqual(['', '0.8 mm']);
    expect(item?.needsReview).toEqual([]);
    expect(item?.thumbnail).toMatch(/^\/api\/v1\/catalog\//);
    expect(item?.fullSheetImage).toEqual({ url: '/x' });
    expect(item?.matchStatus).toBe('missing-image');
  });

  it.each([
    ['no name, a code', { ...sent, name: undefined }, { zh: 'TV-101' }],
    [
      'an empty Chinese name, a code',
      { ...sent, name: { zh: '  ', en: 'Silver' } },
      { zh: 'TV-101' },
    ],
    ['a name of the wrong type', { ...sent, name: { zh: 7 } }, { zh: 'TV-101' }],
    ['an English name that is no text', { ...sent, name: { zh: '雾银', en: 3 } }, { zh: '雾银' }],
  ])('mends a record with %s from its code', (_, raw, name) => {
    expect(readCatalogItem(raw)?.name).toEqual(name);
  });

  it.each([
    ['no name and no code', { ...sent, name: null, code: '' }],
    ['no id', { ...sent, id: undefined }],
    ['an id that is no text', { ...sent, id: 12 }],
    ['a list', [sent]],
    ['nothing', null],
  ])('drops a record with %s', (_, raw) => {
    expect(readCatalogItem(raw)).toBeUndefined();
  });

  it('turns fields of the wrong type into their empty form', () => {
    const item = readCatalogItem({
      ...sent,
      seriesLabel: { zh: '拉丝' },
      materials: ['304', 5, null],
      thickness: [{ value: 0.8, unit: 'mm' }, 'x'],
      matchNote: 42,
      sourceVerified: 'yes',
    });
    expect(item).toMatchObject({
      seriesLabel: '',
      materials: ['304'],
      thickness: [{ value: 0.8, unit: 'mm' }],
      sourceVerified: false,
    });
    expect(item).not.toHaveProperty('matchNote');
  });

  it('keeps the usable records of a list in order', () => {
    const list = [sent, { name: { zh: '无编号' } }, { ...sent, id: 'm-2' }];
    expect(readCatalogItems(list).map((item) => item.id)).toEqual(['m-1', 'm-2']);
    expect(readCatalogItems({ items: list })).toEqual([]);
  });
});

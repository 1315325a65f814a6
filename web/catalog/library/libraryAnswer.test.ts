import { describe, expect, it } from 'vitest';
import { libraryKey, libraryPath, readLibraryAnswer } from './libraryAnswer';
import { nextSeriesTabs, builtInTabs } from './seriesTabs';
import { syncNoteText } from './syncNote';
import { readSteelMap, shownSteelOptions } from './steelMap';
import { readCatalogItems } from '../catalogItem';

describe('library request', () => {
  it.each([
    ['', '全部', '/catalog/library?'],
    ['   ', '全部', '/catalog/library?'],
    [' TV-101 ', '全部', '/catalog/library?search=TV-101'],
    [
      '浅灰 水泥',
      'urban',
      '/catalog/library?search=%E6%B5%85%E7%81%B0+%E6%B0%B4%E6%B3%A5&series=urban',
    ],
    ['a&b=c', 'solid', '/catalog/library?search=a%26b%3Dc&series=solid'],
    ['', 'matched-floor', '/catalog/library?series=matched-floor'],
  ])('for %j in %s asks %s', (query, series, path) => {
    expect(libraryPath(query, series)).toBe(path);
  });

  it('keys what it shows by the trimmed query and the series', () => {
    expect(libraryKey(' oak ', '全部')).toBe('["catalog","oak","全部"]');
  });
});

describe('library answer', () => {
  it.each([
    [{ items: [] }, true],
    [{ items: [], sourceReadable: true }, true],
    [{ items: [], sourceReadable: 'no' }, true],
    [{ items: [], sourceReadable: false }, false],
  ])('reads %j as readable: %s', (answer, readable) => {
    expect(readLibraryAnswer(answer).readable).toBe(readable);
  });

  it('names the source path, else the first attempt', () => {
    expect(readLibraryAnswer({ sourcePath: '/data/a', sourceAttempts: ['/b'] }).sourcePath).toBe(
      '/data/a',
    );
    expect(readLibraryAnswer({ sourceAttempts: ['/b', '/c'] }).sourcePath).toBe('/b');
    expect(readLibraryAnswer({}).sourcePath).toBeUndefined();
  });

  it('reads categories as tabs, skipping entries without an id or Chinese name', () => {
    const answer = readLibraryAnswer({
      items: [],
      categories: [
        { id: 'stone', name: { zh: '岩境石纹系列', en: 'Stonescape Series' } },
        { id: 'odd', name: { zh: '异型' } },
        { id: '', name: { zh: '无' } },
        { name: { zh: '无编号' } },
      ],
    });
    expect(answer.categories).toEqual([
      { key: 'stone', zh: '岩境石纹系列', en: 'Stonescape Series' },
      { key: 'odd', zh: '异型' },
    ]);
  });
});

const items = (...series: [string, string][]) =>
  readCatalogItems(
    series.map(([key, label], i) => ({
      id: `m-${i}`,
      name: { zh: `花色${i}` },
      series: key,
      seriesLabel: label,
    })),
  );

describe('series tabs', () => {
  it('keep the built-in tabs until a load brings others', () => {
    expect(nextSeriesTabs(builtInTabs, [], undefined).map((tab) => tab.key)).toEqual([
      'matched-floor',
      'matched-home',
      'solid',
    ]);
  });

  it('are exactly the categories when the server sends them, built-in ones included', () => {
    const tabs = nextSeriesTabs(builtInTabs, items(['stone', '岩境']), [{ key: 'x', zh: '甲' }]);
    expect(tabs).toEqual([{ key: 'x', zh: '甲' }]);
  });

  it('put a new series between the collection and solid, and keep it after it disappears', () => {
    const first = nextSeriesTabs(
      builtInTabs,
      items(['solid', '纯色'], ['stone', '岩境石纹系列'], ['matched-home', '对纹家居']),
      undefined,
    );
    expect(first.map((tab) => tab.key)).toEqual([
      'matched-floor',
      'matched-home',
      'stone',
      'solid',
    ]);
    expect(first[1]).toEqual({
      key: 'matched-home',
      zh: '对纹家居',
      en: 'Matched-Grain Home Series',
    });
    expect(first[2]).toEqual({ key: 'stone', zh: '岩境石纹系列' });
    const second = nextSeriesTabs(first, items(['urban', '']), undefined);
    expect(second.map((tab) => tab.key)).toEqual([
      'matched-floor',
      'matched-home',
      'stone',
      'urban',
      'solid',
    ]);
    expect(second[3]).toEqual({ key: 'urban', zh: 'urban' });
  });
});

describe('sync note', () => {
  it.each([
    [true, true, '/x', true, ''],
    [false, false, '/x', true, '花色资料暂时无法加载，请稍后刷新重试。'],
    [
      false,
      false,
      undefined,
      false,
      'The material catalogue is temporarily unavailable. Refresh and retry later.',
    ],
    [
      false,
      true,
      '/srv/catalog',
      true,
      '后端读不到花色源数据（试过 /srv/catalog），请检查本机服务的启动目录。',
    ],
    [false, true, undefined, true, '后端读不到花色源数据，请检查本机服务的启动目录。'],
    [
      false,
      true,
      '/srv/catalog',
      false,
      'The local Core API cannot read its catalogue source (looked at /srv/catalog). Check the local service directory.',
    ],
  ])('readable %s, local %s, path %s, zh %s: %j', (readable, local, path, zh, text) => {
    expect(syncNoteText(readable, local, path, zh)).toBe(text);
  });
});

describe('steel reference', () => {
  it('keeps only entries matched to their source', () => {
    const map = readSteelMap({
      items: [
        { id: 'a', sourceMatched: true, steelOptions: ['0.5mm', 3, ''] },
        { id: 'b', sourceMatched: false, steelOptions: ['0.8mm'] },
        { id: 'c', steelOptions: ['0.8mm'] },
      ],
    });
    expect([...map]).toEqual([['a', ['0.5mm', '']]]);
    expect(readSteelMap(null).size).toBe(0);
  });

  it('shows no option when all are empty', () => {
    expect(shownSteelOptions(['', ' '])).toEqual([]);
    expect(shownSteelOptions(['', '0.6mm'])).toEqual(['0.6mm']);
  });
});

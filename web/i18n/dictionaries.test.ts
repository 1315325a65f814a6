import { describe, expect, it } from 'vitest';
import { dictionary } from './dictionary';

const rawFiles = import.meta.glob<string>('./dictionaries/*.json', {
  query: '?raw',
  import: 'default',
  eager: true,
});

function fileText(name: string): string {
  const text = rawFiles[`./dictionaries/${name}`];
  if (text === undefined) throw new Error(`missing dictionary ${name}`);
  return text;
}

// JSON.parse keeps only the last of duplicate keys, so keys are read from the raw text.
function rawKeys(text: string): string[] {
  return [...text.matchAll(/("(?:[^"\\]|\\.)*")\s*:/g)].map(
    (match) => JSON.parse(match[1]) as string,
  );
}

function entries(name: string): [string, unknown][] {
  return Object.entries(JSON.parse(fileText(name)) as Record<string, unknown>);
}

function duplicates(keys: string[]): string[] {
  return keys.filter((key, index) => keys.indexOf(key) !== index);
}

const cjk = /[\p{Script=Han}\u3000-\u303f\uff00-\uffef]/u;
const files = Object.keys(rawFiles).map((path) => path.replace('./dictionaries/', ''));

describe('dictionaries', () => {
  it('include the three tables', () => {
    expect(files).toEqual(
      expect.arrayContaining([
        'catalog-vocabulary.json',
        'interface-texts.json',
        'server-texts.json',
      ]),
    );
  });

  it.each(files)('%s has unique, trimmed keys and English text values', (name) => {
    expect(duplicates(rawKeys(fileText(name)))).toEqual([]);
    for (const [key, value] of entries(name)) {
      expect(key, 'a key is the whole trimmed text').toBe(key.trim());
      expect(key).not.toBe('');
      expect(typeof value, key).toBe('string');
      expect(value, key).not.toBe('');
      expect(value, key).not.toMatch(cjk);
    }
  });

  it('keep interface and server texts apart, so the interface table has one value per key', () => {
    const interfaceKeys = rawKeys(fileText('interface-texts.json'));
    const serverKeys = rawKeys(fileText('server-texts.json'));
    expect(interfaceKeys.filter((key) => serverKeys.includes(key))).toEqual([]);
  });

  it('share only 饰面面材 between the vocabulary and the interface table, which wins', () => {
    const interfaceKeys = [
      ...rawKeys(fileText('interface-texts.json')),
      ...rawKeys(fileText('server-texts.json')),
    ];
    const shared = rawKeys(fileText('catalog-vocabulary.json')).filter((key) =>
      interfaceKeys.includes(key),
    );
    expect(shared).toEqual(['饰面面材']);
    expect(dictionary.exact.get('饰面面材')).toBe('Surface material');
  });

  it('hold exactly the three pattern entries, each value placing every number', () => {
    expect([...dictionary.patterns.keys()].sort()).toEqual(
      [
        '第 # 页 · 本页 # 条 · 匹配 # 条',
        '对方新回复 # 条',
        '# 款在架花色 · 均为未核验草稿，编号与规格以客服确认为准',
      ].sort(),
    );
    for (const [key, value] of dictionary.patterns) {
      expect(value.split('#').length, key).toBe(key.split('#').length);
    }
  });
});

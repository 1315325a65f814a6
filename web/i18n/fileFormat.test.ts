import { describe, expect, it } from 'vitest';
import { fileLabel, formatBytes, mimeLabel } from './fileFormat';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5.55 * 1048576, '5.5 MB'],
    [Number.NaN, '0 B'],
    ['2048', '0 B'],
    [undefined, '0 B'],
  ])('gives %j as %s', (bytes, expected) => {
    expect(formatBytes(bytes)).toBe(expected);
  });
});

describe('fileLabel', () => {
  it.each([
    [{ name: 'a.pdf', bytes: 100 }, 'a.pdf（1 KB）'],
    [{ name: 'empty.txt', bytes: 0 }, 'empty.txt（1 KB）'],
    [{ name: '图纸.png', bytes: 1536 }, '图纸.png（2 KB）'],
    [{ name: 'big.pdf', bytes: 3 * 1048576 }, 'big.pdf（3072 KB）'],
    [{ name: 'odd.bin', bytes: null }, 'odd.bin（1 KB）'],
  ])('labels %o as %s', (file, expected) => {
    expect(fileLabel(file)).toBe(expected);
  });
});

describe('mimeLabel', () => {
  it.each([
    ['image/png', 'zh', '图片'],
    ['image/webp', 'en', 'image'],
    ['application/pdf', 'zh', 'PDF'],
    ['application/vnd.ms-excel', 'en', 'vnd.ms-excel'],
    ['text/plain', 'zh', 'plain'],
    ['', 'zh', '文件'],
    ['', 'en', 'file'],
  ] as const)('labels %j in %s as %s', (type, language, expected) => {
    expect(mimeLabel(type, language)).toBe(expected);
  });
});

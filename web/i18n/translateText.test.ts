import { afterEach, describe, expect, it } from 'vitest';
import { buildDictionary } from './dictionary';
import { adoptLanguage } from './language';
import { translateText, translateWith } from './translateText';

const fixture = buildDictionary(
  {
    筛选: 'Filter',
    饰面面材: 'Facing',
    '请填写 7–15 位手机号': 'Enter a 7–15 digit phone number',
  },
  {
    饰面面材: 'Surface material',
    '共 # 款': '# of # surfaces',
    '第 # 版': 'Current edition',
    '第 # 章（#）': 'Chapter #（#）',
    标签: 'Label：  value',
  },
);

afterEach(() => {
  adoptLanguage('zh');
});

describe('translateText in English', () => {
  it.each([
    ['an entry, keeping its surrounding white space', ' \u3000筛选\n ', ' \u3000Filter\n '],
    ['an exact entry that holds digits', '请填写 7–15 位手机号', 'Enter a 7–15 digit phone number'],
    ['a key of both tables, from the later one', '饰面面材', 'Surface material'],
    ['a pattern with fewer numbers than marks', '共 12 款', '12 of # surfaces'],
    ['a pattern whose value has no marks', '第 2 版', 'Current edition'],
    ['a number with a decimal part as one number', '共 1,200 款', '1,200 of # surfaces'],
    ['an entry whose value needs normalising', '标签', 'Label: value'],
    ['a pattern whose value needs normalising', '第 4 章（2）', 'Chapter 4 (2)'],
    ['an unknown text, punctuation normalised', '请重试，谢谢。', '请重试, 谢谢.'],
    ['every mark of the table', '名（A）【B】、C：D；E「F」。', '名 (A)[B], C: D; E"F".'],
    ['marks only', '（）。', ' ().'],
    ['runs of spaces collapsed', '钢板  （A）', '钢板 (A)'],
    ['a trailing mark without trailing space', '钢板：', '钢板:'],
    ['a lone colon between two English texts', ' ： ', ' : '],
    ['white space only', '  \n', '  \n'],
    ['an English text', 'Steel  plate', 'Steel plate'],
  ])('gives %s', (_, text, expected) => {
    expect(translateWith(fixture, text)).toBe(expected);
  });

  it.each([
    ['第 3 页 · 本页 50 条 · 匹配 120 条', 'Page 3 · 50 on this page · 120 matches'],
    ['第 3 页 · 匹配 120 条', '第 3 页 · 匹配 120 条'],
    ['对方新回复 4 条', '4 new replies'],
    ['饰面面材', 'Surface material'],
    ['防滑（地板）', 'Slip resistance (flooring)'],
    ['a.pdf（1 KB）', 'a.pdf (1 KB)'],
    ['木纹、石纹', '木纹, 石纹'],
    [' 筛选 ', ' Filter '],
    ['请填写 7–15 位手机号', 'Enter a 7–15 digit phone number'],
    [
      '12 款在架花色 · 均为未核验草稿，编号与规格以客服确认为准',
      '12 surfaces listed · all are unverified drafts; codes and specs are confirmed by sales',
    ],
    ['TALVERO 岚朔', 'TALVERO'],
  ])('translates %j from the shipped dictionaries', (text, expected) => {
    adoptLanguage('en');
    expect(translateText(text)).toBe(expected);
  });
});

describe('translateText in Chinese', () => {
  it.each(['饰面面材', ' 请重试，谢谢。 ', '第 3 页 · 本页 50 条 · 匹配 120 条'])(
    'returns %j unchanged',
    (text) => {
      expect(translateText(text)).toBe(text);
    },
  );
});

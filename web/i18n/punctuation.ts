// Chinese marks and their Latin forms. No replacement yields another mark of the table, so
// one scan gives the same result as applying the rows in order.
const latinForms: Readonly<Record<string, string>> = {
  '（': ' (',
  '）': ')',
  '【': '[',
  '】': ']',
  '、': ', ',
  '：': ': ',
  '；': '; ',
  '，': ', ',
  '。': '.',
  '「': '"',
  '」': '"',
};

const chineseMarks = /[（）【】、：；，。「」]/g;
const spaceRuns = / {2,}/g;

export function normalizePunctuation(text: string): string {
  return text
    .replace(chineseMarks, (mark) => latinForms[mark])
    .replace(spaceRuns, ' ')
    .trimEnd();
}

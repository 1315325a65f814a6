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

const latinByCode = new Map(
  Object.entries(latinForms).map(([mark, latin]) => [mark.charCodeAt(0), latin]),
);
// Every mark of the table lies at or above U+3000, so most characters need no lookup.
const lowestMark = 0x3000;
const spaceRuns = / {2,}/g;

// A plain scan: on the translator's hot path it is several times faster than a replace with a
// callback.
export function normalizePunctuation(text: string): string {
  let latin = '';
  let copied = 0;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) < lowestMark) continue;
    const replacement = latinByCode.get(text.charCodeAt(i));
    if (replacement === undefined) continue;
    latin += text.slice(copied, i) + replacement;
    copied = i + 1;
  }
  latin = copied === 0 ? text : latin + text.slice(copied);
  if (latin.includes('  ')) latin = latin.replace(spaceRuns, ' ');
  return latin.trimEnd();
}

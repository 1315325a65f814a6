import { dictionary, type Dictionary } from './dictionary';
import { currentLanguage } from './language';
import { normalizePunctuation } from './punctuation';

const numbers = /[0-9]+(?:[.,][0-9]+)?/g;

function fillPattern(dict: Dictionary, core: string): string | undefined {
  if (!dict.patternAnchors.some((anchor) => core.includes(anchor))) return undefined;
  const masked = core.replace(numbers, '#');
  if (masked === core) return undefined;
  const value = dict.patterns.get(masked);
  if (value === undefined || !value.includes('#')) return value;
  const found = core.match(numbers) ?? [];
  let next = 0;
  return value.replace(/#/g, () => found[next++] ?? '#');
}

// The English-mode text for a whole text: an exact entry, else a pattern entry, else the text
// itself; always with Latin punctuation and the text's own surrounding white space.
export function translateWith(dict: Dictionary, text: string): string {
  const core = text.trim();
  if (core === '') return text;
  const value = dict.exact.get(core) ?? fillPattern(dict, core) ?? normalizePunctuation(core);
  if (core.length === text.length) return value;
  const leading = text.slice(0, text.length - text.trimStart().length);
  return leading + value + text.slice(leading.length + core.length);
}

export function translateText(text: string): string {
  return currentLanguage === 'zh' ? text : translateWith(dictionary, text);
}

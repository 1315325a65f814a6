import catalogVocabulary from './dictionaries/catalog-vocabulary.json';
import interfaceTexts from './dictionaries/interface-texts.json';
import serverTexts from './dictionaries/server-texts.json';
import { normalizePunctuation } from './punctuation';

export interface Dictionary {
  exact: ReadonlyMap<string, string>;
  // Keys holding "#": each "#" stands for a number of the text.
  patterns: ReadonlyMap<string, string>;
  // The longest fixed piece of each pattern key: a text holding none of them matches no
  // pattern, and is spared the masking of its numbers.
  patternAnchors: readonly string[];
}

// Later tables win where a key stands in more than one. Values are kept normalised: filling in
// numbers adds no mark and no space, so a lookup needs no further normalising.
export function buildDictionary(...tables: Readonly<Record<string, string>>[]): Dictionary {
  const exact = new Map<string, string>();
  for (const table of tables) {
    for (const [key, value] of Object.entries(table)) exact.set(key, normalizePunctuation(value));
  }
  const patterns = new Map([...exact].filter(([key]) => key.includes('#')));
  const patternAnchors = [...patterns.keys()].map((key) =>
    key.split('#').reduce((longest, piece) => (piece.length > longest.length ? piece : longest)),
  );
  return { exact, patterns, patternAnchors };
}

export const dictionary = buildDictionary(catalogVocabulary, {
  ...interfaceTexts,
  ...serverTexts,
});

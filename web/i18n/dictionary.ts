import catalogVocabulary from './dictionaries/catalog-vocabulary.json';
import interfaceTexts from './dictionaries/interface-texts.json';
import serverTexts from './dictionaries/server-texts.json';

export interface Dictionary {
  exact: ReadonlyMap<string, string>;
  // Keys holding "#": each "#" stands for a number of the text.
  patterns: ReadonlyMap<string, string>;
}

// Later tables win where a key stands in more than one.
export function buildDictionary(...tables: Readonly<Record<string, string>>[]): Dictionary {
  const exact = new Map<string, string>();
  for (const table of tables) {
    for (const [key, value] of Object.entries(table)) exact.set(key, value);
  }
  const patterns = new Map([...exact].filter(([key]) => key.includes('#')));
  return { exact, patterns };
}

export const dictionary = buildDictionary(catalogVocabulary, {
  ...interfaceTexts,
  ...serverTexts,
});

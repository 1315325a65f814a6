// The interface language: Chinese until set otherwise, remembered across runs, and mirrored in
// the document's language tag (which the request layer reads to word its messages).

export type Language = 'zh' | 'en';

export type LanguageListener = (language: Language) => void;

const storageKey = 'talvero.lang';

export let currentLanguage: Language = 'zh';

const listeners = new Set<{ listener: LanguageListener }>();

export function readStoredLanguage(): Language {
  try {
    return localStorage.getItem(storageKey) === 'en' ? 'en' : 'zh';
  } catch {
    return 'zh';
  }
}

export function storeLanguage(language: Language): void {
  try {
    localStorage.setItem(storageKey, language);
  } catch {
    // The language still changes for this run.
  }
}

export function adoptLanguage(language: Language): void {
  currentLanguage = language;
  document.documentElement.lang = language === 'en' ? 'en' : 'zh-CN';
}

export function onLanguageChange(listener: LanguageListener): () => void {
  const entry = { listener };
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export function notifyLanguageListeners(): void {
  for (const entry of [...listeners]) entry.listener(currentLanguage);
}

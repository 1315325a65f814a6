import { useEffect, useState } from 'preact/hooks';
import { currentLanguage, onLanguageChange, type Language } from './language';

// The current language; the calling view re-renders whenever it changes.
export function useLanguage(): Language {
  const [language, setShown] = useState(currentLanguage);
  useEffect(() => {
    // A switch between the first render and this effect would otherwise be missed.
    setShown(currentLanguage);
    return onLanguageChange(setShown);
  }, []);
  return language;
}

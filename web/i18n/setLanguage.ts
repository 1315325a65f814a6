import {
  adoptLanguage,
  currentLanguage,
  notifyLanguageListeners,
  storeLanguage,
  type Language,
} from './language';
import { runDocumentPass } from './translator';

// The pass runs over the document as it stands before views re-render; in English the observer
// then schedules a pass over what they render.
export function setLanguage(language: Language): void {
  if (language === currentLanguage) return;
  adoptLanguage(language);
  storeLanguage(language);
  runDocumentPass();
  notifyLanguageListeners();
}

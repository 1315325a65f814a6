// What views and the boot use from localisation.
export { fileLabel, formatBytes, mimeLabel } from './fileFormat';
export { formatDate, type DateShape, type DateValue } from './formatDate';
export {
  currentLanguage,
  onLanguageChange,
  type Language,
  type LanguageListener,
} from './language';
export { LanguageSwitch, type LanguageSwitchProps } from './LanguageSwitch';
export { setLanguage } from './setLanguage';
export { TimeStamp, type TimeStampProps } from './TimeStamp';
export { translateText } from './translateText';
export { startTranslator } from './translator';
export { useLanguage } from './useLanguage';

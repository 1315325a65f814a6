// The translator as the benchmark page loads it.
export { runDocumentPass, startTranslator } from '../../web/i18n/translator.ts';
export { setLanguage } from '../../web/i18n/setLanguage.ts';

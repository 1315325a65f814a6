// Messages are worded when they are made, from the language tag the language state sets.

export function isEnglishDocument(): boolean {
  return document.documentElement.lang.toLowerCase().startsWith('en');
}

export function pickText(zh: string, en: string): string {
  return isEnglishDocument() ? en : zh;
}

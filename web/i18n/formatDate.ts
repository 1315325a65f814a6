import type { Language } from './language';

export type DateShape = 'date' | 'stamp' | 'short';

const locales: Readonly<Record<Language, string>> = { zh: 'zh-CN', en: 'en-GB' };

const shapes: Readonly<Record<DateShape, Intl.DateTimeFormatOptions>> = {
  date: { year: 'numeric', month: '2-digit', day: '2-digit' },
  stamp: {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  },
  short: { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' },
};

// Building a locale formatter is costly; one per language and shape serves the whole run.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(language: Language, shape: DateShape): Intl.DateTimeFormat {
  const key = `${language}:${shape}`;
  let made = formatters.get(key);
  if (!made) {
    made = new Intl.DateTimeFormat(locales[language], shapes[shape]);
    formatters.set(key, made);
  }
  return made;
}

export type DateValue = string | number | Date | null | undefined;

export function parseDateValue(value: DateValue): Date | undefined {
  if (value === null || value === undefined || value === '') return undefined;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

// Unparseable dates are shown as sent.
export function formatDate(
  value: DateValue,
  language: Language,
  shape: DateShape = 'stamp',
): string {
  if (value === null || value === undefined || value === '') return '';
  const date = parseDateValue(value);
  return date ? formatter(language, shape).format(date) : String(value);
}

import { formatDate, parseDateValue, type DateShape, type DateValue } from './formatDate';
import type { Language } from './language';

export interface TimeStampProps {
  value: DateValue;
  language: Language;
  shape?: DateShape;
}

export function TimeStamp({ value, language, shape = 'stamp' }: TimeStampProps) {
  if (value === null || value === undefined || value === '') return null;
  const instant = parseDateValue(value)?.toISOString() ?? String(value);
  return (
    <time dateTime={instant} title={instant}>
      {formatDate(value, language, shape)}
    </time>
  );
}

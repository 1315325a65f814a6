import { render } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { formatDate, type DateShape } from './formatDate';
import type { Language } from './language';
import { TimeStamp } from './TimeStamp';

// Local time, as the machine shows it.
const afternoon = new Date(2024, 4, 3, 14, 7, 30);
const midnight = new Date(2024, 11, 31, 0, 5);

describe('formatDate', () => {
  it.each<[Date | number | string, Language, DateShape | undefined, string]>([
    [afternoon, 'zh', 'date', '2024/05/03'],
    [afternoon, 'en', 'date', '03/05/2024'],
    [afternoon, 'zh', undefined, '2024/05/03 14:07'],
    [afternoon, 'en', 'stamp', '03/05/2024, 14:07'],
    [afternoon, 'zh', 'short', '05/03 14:07'],
    [afternoon, 'en', 'short', '03/05, 14:07'],
    [midnight.getTime(), 'zh', 'stamp', '2024/12/31 00:05'],
    [midnight.toISOString(), 'en', 'short', '31/12, 00:05'],
    ['', 'zh', 'stamp', ''],
    ['yesterday', 'en', 'date', 'yesterday'],
  ])('formats %j in %s as %s', (value, language, shape, expected) => {
    expect(formatDate(value, language, shape)).toBe(expected);
  });

  it.each([null, undefined])('gives the empty text for %s', (value) => {
    expect(formatDate(value, 'en')).toBe('');
  });

  it('makes one formatter per language and shape for the whole run', async () => {
    let made = 0;
    class CountedFormat extends Intl.DateTimeFormat {
      constructor(...args: ConstructorParameters<typeof Intl.DateTimeFormat>) {
        super(...args);
        made += 1;
      }
    }
    vi.stubGlobal('Intl', { DateTimeFormat: CountedFormat });
    vi.resetModules();
    const fresh = await import('./formatDate');
    fresh.formatDate(afternoon, 'zh');
    fresh.formatDate(midnight, 'zh');
    fresh.formatDate(afternoon, 'en');
    fresh.formatDate(afternoon, 'en', 'date');
    expect(made).toBe(3);
  });
});

describe('TimeStamp', () => {
  it('shows the local form with the instant in UTC as machine time and tooltip', () => {
    const { container } = render(<TimeStamp value={afternoon.toISOString()} language="en" />);
    const time = container.querySelector('time')!;
    expect(time).toHaveAttribute('datetime', afternoon.toISOString());
    expect(time).toHaveAttribute('title', afternoon.toISOString());
    expect(time).toHaveTextContent('03/05/2024, 14:07');
  });

  it('keeps an unparseable value as sent', () => {
    const { container } = render(<TimeStamp value="soon" language="zh" shape="date" />);
    const time = container.querySelector('time')!;
    expect(time).toHaveAttribute('datetime', 'soon');
    expect(time).toHaveTextContent('soon');
  });

  it('renders nothing for an empty value', () => {
    const { container } = render(<TimeStamp value="" language="zh" />);
    expect(container).toBeEmptyDOMElement();
  });
});

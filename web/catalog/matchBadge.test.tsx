import { render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage } from '../i18n';
import { matchHighlightClass, MatchNote } from './matchBadge';

afterEach(() => {
  setLanguage('zh');
});

describe('match badges', () => {
  it.each([
    [{ matchStatus: 'missing-model' }, '原表未填写型号 · 图片待补'],
    [{ matchStatus: 'missing-image' }, '未找到对应图片'],
    [
      { matchStatus: 'missing-image', matchNote: '客户样板 3 号' },
      '未找到对应图片 · 客户样板 3 号',
    ],
    [{ matchStatus: 'missing-model', matchNote: '' }, '原表未填写型号 · 图片待补'],
  ])('mark %o with the highlight and the note', (item, note) => {
    const { container } = render(<MatchNote item={item} />);
    expect(matchHighlightClass(item)).toBe('material-match-yellow');
    expect(container.querySelector('.material-match-note')).toHaveTextContent(note, {
      normalizeWhitespace: false,
    });
  });

  it.each([{}, { matchStatus: 'matched' }, { matchStatus: 'model-missing', matchNote: 'x' }])(
    'leave %o unmarked',
    (item) => {
      const { container } = render(<MatchNote item={item} />);
      expect(matchHighlightClass(item)).toBeUndefined();
      expect(container).toBeEmptyDOMElement();
    },
  );

  it('word the note in English, leaving the free note untranslated', () => {
    setLanguage('en');
    const { container } = render(
      <MatchNote item={{ matchStatus: 'missing-model', matchNote: '待补图' }} />,
    );
    expect(container).toHaveTextContent('Model missing in source; image unavailable · 待补图');
    expect(container.querySelector('[data-no-i18n]')).toHaveTextContent('待补图');
  });
});

import { render, screen } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { LanguageSwitch } from './LanguageSwitch';
import { setLanguage } from './setLanguage';
import { startTranslator } from './translator';
import { useLanguage } from './useLanguage';

// A view with its own pair of texts and a Chinese-only one that the translator covers.
function Sample() {
  const zh = useLanguage() === 'zh';
  return (
    <section>
      <LanguageSwitch />
      <h2>{zh ? '订单进度' : 'Order progress'}</h2>
      <p role="status">资料读取失败，请重试。</p>
      <input aria-label="搜索" placeholder="跳到主要内容" />
    </section>
  );
}

beforeAll(() => {
  startTranslator();
});

afterEach(() => {
  setLanguage('zh');
});

describe('LanguageSwitch', () => {
  it('marks the current language pressed and with lang-on', async () => {
    render(<LanguageSwitch />);
    const group = screen.getByRole('group', { name: '语言 / Language' });
    expect(group).toHaveClass('lang-switch');
    const zh = screen.getByRole('button', { name: '中' });
    const en = screen.getByRole('button', { name: 'EN' });
    expect(zh).toHaveAttribute('aria-pressed', 'true');
    expect(zh).toHaveClass('lang-on');
    expect(en).toHaveAttribute('aria-pressed', 'false');
    expect(en).not.toHaveClass('lang-on');
    await userEvent.click(en);
    expect(en).toHaveAttribute('aria-pressed', 'true');
    expect(en).toHaveClass('lang-on');
    expect(zh).not.toHaveClass('lang-on');
  });

  it('takes the class the placing view gives', () => {
    render(<LanguageSwitch class="topbar-lang" />);
    expect(screen.getByRole('group')).toHaveClass('topbar-lang');
    expect(screen.getByRole('group')).not.toHaveClass('lang-switch');
  });

  it('re-renders views in English and translates what they leave in Chinese, then restores', async () => {
    render(<Sample />);
    await userEvent.click(screen.getByRole('button', { name: 'EN' }));
    expect(screen.getByRole('heading')).toHaveTextContent('Order progress');
    expect(screen.getByRole('status')).toHaveTextContent(
      'Could not load this information. Please retry.',
    );
    expect(screen.getByRole('textbox')).toHaveAttribute('placeholder', 'Skip to main content');
    expect(localStorage.getItem('talvero.lang')).toBe('en');

    await userEvent.click(screen.getByRole('button', { name: '中' }));
    expect(screen.getByRole('heading')).toHaveTextContent('订单进度');
    expect(screen.getByRole('status')).toHaveTextContent('资料读取失败，请重试。');
    expect(screen.getByRole('textbox')).toHaveAttribute('placeholder', '跳到主要内容');
  });

  it('shows a view created in English in English', () => {
    setLanguage('en');
    render(<Sample />);
    expect(screen.getByRole('heading')).toHaveTextContent('Order progress');
  });
});

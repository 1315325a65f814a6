import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { frameTitle } from './documentTitle';
import { TabBar } from './TabBar';

describe('frame title', () => {
  it.each([
    ['cart', 3, 'zh', 'TALVERO 客户端 · 客服有 3 条新消息'],
    ['home', 1, 'zh', 'TALVERO 客户端 · 客服有 1 条新消息'],
    ['cart', 3, 'en', 'TALVERO · 3 new messages from service'],
    ['service', 3, 'zh', 'TALVERO 岚朔 · 客户端'],
    ['cart', 0, 'en', 'TALVERO · Customer'],
  ] as const)('on %s with %d unread in %s is %s', (section, unread, language, title) => {
    expect(frameTitle(section, unread, language)).toBe(title);
  });
});

describe('tab bar', () => {
  const renderTabs = (cartCount: number, unreadCount: number, onSelect = vi.fn()) =>
    render(
      <TabBar
        language="zh"
        section="cart"
        cartCount={cartCount}
        unreadCount={unreadCount}
        onSelect={onSelect}
      />,
    );

  it('shows counts in full-width parentheses and the hidden unread text only on service', () => {
    renderTabs(2, 3);
    expect(screen.getByRole('tab', { name: '购物车（2）' })).toBeInTheDocument();
    const service = screen.getByRole('tab', { name: /^客服（3）\s?，3 条未读$/ });
    expect(service.querySelector('.sr-only')).toHaveTextContent('，3 条未读');
    expect(screen.getByRole('tab', { name: '购物车（2）' }).querySelector('.sr-only')).toBeNull();
  });

  it('shows no count when it is zero', () => {
    renderTabs(0, 0);
    expect(screen.getByRole('tab', { name: '购物车' })).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: '客服' })).toBeInTheDocument();
  });

  it('keeps only the selected tab in the focus order, tied to its panel', () => {
    renderTabs(0, 0);
    const cart = screen.getByRole('tab', { name: '购物车' });
    expect(cart).toHaveAttribute('tabindex', '0');
    expect(cart).toHaveAttribute('aria-controls', 'talvero-panel-cart');
    expect(screen.getByRole('tab', { name: '首页' })).toHaveAttribute('tabindex', '-1');
  });

  it.each([
    ['ArrowRight', 'service'],
    ['ArrowLeft', 'browse'],
    ['Home', 'home'],
    ['End', 'me'],
  ])('%s on the cart tab goes to %s', (key, target) => {
    const onSelect = vi.fn();
    renderTabs(0, 0, onSelect);
    fireEvent.keyDown(screen.getByRole('tab', { name: '购物车' }), { key });
    expect(onSelect).toHaveBeenCalledWith(target);
  });

  it('wraps around from the last tab and ignores other keys', () => {
    const onSelect = vi.fn();
    render(<TabBar language="en" section="me" cartCount={0} unreadCount={0} onSelect={onSelect} />);
    const mine = screen.getByRole('tab', { name: 'Mine' });
    fireEvent.keyDown(mine, { key: 'Enter' });
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.keyDown(mine, { key: 'ArrowRight' });
    expect(onSelect).toHaveBeenCalledWith('home');
  });
});

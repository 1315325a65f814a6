import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, sessionExpiredEvent } from '../core';
import { CustomerWorkspace } from './CustomerWorkspace';

type Route = (init?: RequestInit) => { status?: number; body?: unknown };

function stubServer(routes: Record<string, Route>) {
  const fetchStub = vi.fn((url: string, init?: RequestInit) => {
    const path = new URL(url).pathname.replace('/api/v1', '');
    const route = routes[path];
    const { status = 200, body = {} } = route ? route(init) : { status: 404 };
    return Promise.resolve(new Response(JSON.stringify(body), { status }));
  });
  vi.stubGlobal('fetch', fetchStub);
  return fetchStub;
}

async function signIn() {
  fireEvent.click(screen.getByRole('button', { name: '登录 / 注册' }));
  fireEvent.input(screen.getByLabelText('手机号'), { target: { value: '13800001111' } });
  fireEvent.input(screen.getByLabelText(/账号口令/), { target: { value: '246802' } });
  fireEvent.click(screen.getByRole('button', { name: '仅登录' }));
  await screen.findByRole('button', { name: '账户菜单' });
}

beforeEach(() => clearSession());
afterEach(() => clearSession());

describe('customer workspace', () => {
  it('titles the document at start and after the first section change', () => {
    stubServer({ '/catalog/library': () => ({ body: { items: [] } }) });
    document.title = 'TALVERO 工作台';
    render(<CustomerWorkspace />);
    expect(document.title).toBe('TALVERO 岚朔');
    fireEvent.click(screen.getByRole('button', { name: '进入花色库 →' }));
    expect(document.title).toBe('TALVERO 岚朔 · 客户端');
  });

  it('signs in from the home page into the library and polls unread messages', async () => {
    stubServer({
      '/catalog/library': () => ({ body: { items: [] } }),
      '/auth/login': () => ({ body: { token: 'token-1' } }),
      '/conversations/unread': () => ({ body: { count: 3 } }),
      '/me/session': () => ({ body: { id: 'c1', displayName: '  林工 ' } }),
    });
    render(<CustomerWorkspace />);
    await signIn();
    expect(screen.getByRole('tab', { name: '花色' })).toHaveAttribute('aria-selected', 'true');
    await waitFor(() => expect(document.title).toBe('TALVERO 客户端 · 客服有 3 条新消息'));
    expect(screen.getByRole('tab', { name: /^客服（3）/ })).toBeInTheDocument();
    await waitFor(() =>
      expect(screen.getByRole('button', { name: '账户菜单' })).toHaveTextContent('林林工⌄'),
    );
    fireEvent.click(screen.getByRole('tab', { name: /^客服/ }));
    expect(document.title).toBe('TALVERO 岚朔 · 客户端');
  });

  it('opens sign-in on expiry outside home and browse, and returns there afterwards', async () => {
    stubServer({
      '/catalog/library': () => ({ body: { items: [] } }),
      '/auth/login': () => ({ body: { token: 'token-2' } }),
      '/conversations/unread': () => ({ body: { count: 0 } }),
      '/me/session': () => ({ body: { displayName: '' } }),
    });
    render(<CustomerWorkspace />);
    await signIn();
    fireEvent.click(screen.getByRole('tab', { name: '购物车' }));
    window.dispatchEvent(new Event(sessionExpiredEvent));
    expect(await screen.findByText('登录已过期，请重新登录后继续。')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '‹ 返回' })).toBeInTheDocument();
    fireEvent.input(screen.getByLabelText('手机号'), { target: { value: '13800001111' } });
    fireEvent.input(screen.getByLabelText(/账号口令/), { target: { value: '246802' } });
    fireEvent.click(screen.getByRole('button', { name: '仅登录' }));
    await waitFor(() =>
      expect(screen.getByRole('tab', { name: '购物车' })).toHaveAttribute('aria-selected', 'true'),
    );
  });

  it('an unread poll refused with 401 hands the expiry to the frame on the home page too', async () => {
    let refuse = false;
    stubServer({
      '/catalog/library': () => ({ body: { items: [] } }),
      '/auth/login': () => ({ body: { token: 'token-3' } }),
      '/conversations/unread': () =>
        refuse ? { status: 401, body: { message: '请先登录' } } : { body: { count: 0 } },
      '/me/session': () => ({ body: {} }),
    });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      render(<CustomerWorkspace />);
      await signIn();
      fireEvent.click(screen.getByRole('tab', { name: '首页' }));
      refuse = true;
      await vi.advanceTimersByTimeAsync(6_500);
      expect(await screen.findByText('登录已过期，请重新输入手机号登录。')).toBeInTheDocument();
      expect(screen.getByRole('button', { name: '‹ 返回' })).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });
});

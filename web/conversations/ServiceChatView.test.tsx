import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken } from '../core';
import { hiddenCount, MessageLog } from './MessageLog';
import { ServiceChatView } from './ServiceChatView';

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 6; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

interface Posted {
  path: string;
  body: Record<string, unknown>;
}

// A conversation server: the customer starts with none; posting can be made to fail.
function serve() {
  const state = { conversations: [] as string[], failPosts: 0, posted: [] as Posted[] };
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const { pathname, search } = new URL(url);
      const path = pathname.replace('/api/v1', '');
      const json = (body: unknown, status = 200) =>
        Promise.resolve(new Response(JSON.stringify(body), { status }));
      if (init.method === 'POST') {
        const body = JSON.parse(init.body as string) as Record<string, unknown>;
        if (path === '/conversations') {
          state.conversations.push(`c-${state.conversations.length + 1}`);
          return json({ item: { id: state.conversations.at(-1) } });
        }
        if (state.failPosts > 0) {
          state.failPosts -= 1;
          return Promise.reject(new TypeError('offline'));
        }
        state.posted.push({ path: path + search, body });
        return json({});
      }
      if (path === '/conversations') {
        return json({ items: state.conversations.map((id) => ({ id })) });
      }
      return json({
        item: { id: path.split('/')[2], messages: [] },
        page: { limit: 50, total: 0, beforeCursor: null, afterCursor: null, hasMoreAfter: false },
      });
    }),
  );
  return state;
}

const input = () => screen.getByLabelText<HTMLTextAreaElement>('发给客服');

beforeEach(() => setSessionToken('token-1'));
afterEach(() => {
  clearSession();
  vi.unstubAllGlobals();
});

describe('service chat', () => {
  it('retries a failed first message into the conversation it opened, with the same id', async () => {
    const server = serve();
    render(<ServiceChatView onAuthFail={() => false} />);
    await settle();
    server.failPosts = 1;
    fireEvent.input(input(), { target: { value: '  样板何时寄出？ ' } });
    fireEvent.keyDown(input(), { key: 'Enter' });
    await settle();
    expect(screen.getByText(/（原文已保留，可点「重试发送」。）$/)).toBeInTheDocument();
    expect(input().value).toBe('样板何时寄出？');
    fireEvent.click(screen.getByRole('button', { name: '重试发送' }));
    await settle();
    expect(server.conversations).toEqual(['c-1']);
    expect(server.posted).toHaveLength(1);
    expect(server.posted[0]).toMatchObject({
      path: '/conversations/c-1/messages?response=summary',
      body: { text: '样板何时寄出？' },
    });
    expect(String(server.posted[0].body.clientMessageId)).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(screen.queryByRole('button', { name: '重试发送' })).toBeNull();
    expect(input().value).toBe('');
  });

  it.each([
    ['blanks only', '   ', {}],
    ['Shift+Enter', '你好', { shiftKey: true }],
    ['an input method composing', '你好', { isComposing: true }],
    ['key code 229', '你好', { keyCode: 229 }],
  ])('does not send %s', async (_, text, key) => {
    const server = serve();
    render(<ServiceChatView onAuthFail={() => false} />);
    await settle();
    fireEvent.input(input(), { target: { value: text } });
    fireEvent.keyDown(input(), { key: 'Enter', ...key });
    await settle();
    expect(server.posted).toEqual([]);
  });

  it('refuses a picked file of the wrong kind with its reason and keeps none', async () => {
    serve();
    const { container } = render(<ServiceChatView onAuthFail={() => false} />);
    await settle();
    const chooser = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    const gif = new File(['GIF89a'], 'a.gif', { type: 'image/gif' });
    fireEvent.change(chooser, { target: { files: [gif] } });
    expect(screen.getByRole('status')).toHaveTextContent(
      '只能发送 png、jpg、webp 图片或 PDF 文件。',
    );
    expect(screen.getByRole('button', { name: '发送' })).toBeInTheDocument();
  });
});

describe('message log', () => {
  it.each([
    [250, 100, 150],
    [250, 200, 50],
    [250, 300, 0],
    [5, 0.5, 4],
  ])('of %d children with a window of %d hides %d', (children, windowSize, hidden) => {
    expect(hiddenCount(children, windowSize)).toBe(hidden);
  });

  it('grows its window by 100 and keeps the message in view in place', () => {
    const bubbles = Array.from({ length: 250 }, (_, i) => <p key={i}>消息{i}</p>);
    const { container } = render(
      <MessageLog
        beforeCursor={null}
        sending={false}
        historyLoading={false}
        follow={0}
        loadOlder={vi.fn()}
        zh
      >
        {bubbles}
      </MessageLog>,
    );
    const log = container.querySelector<HTMLElement>('.chat-log')!;
    // Every drawn child counts 20 pixels: happy-dom lays nothing out.
    Object.defineProperty(log, 'scrollHeight', { get: () => log.childElementCount * 20 });
    expect(log.querySelectorAll('p')).toHaveLength(100);
    log.scrollTop = 40;
    fireEvent.click(screen.getByRole('button', { name: '加载更早消息（还有 150 条）' }));
    expect(log.querySelectorAll('p')).toHaveLength(200);
    expect(log.scrollTop).toBe(40 + 100 * 20);
    fireEvent.click(screen.getByRole('button', { name: '加载更早消息（还有 50 条）' }));
    expect(log.querySelectorAll('p')).toHaveLength(250);
    expect(screen.queryByRole('button', { name: /加载更早消息/ })).toBeNull();
  });
});

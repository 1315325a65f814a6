import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken } from '../core';
import { ConversationFeed } from './conversationFeed';
import { mergeMessages, readMessageAnswer, type ChatMessage } from './messages';

const message = (id: string, text = id): ChatMessage => ({
  id,
  authorType: 'staff',
  authorName: '客服',
  text,
  createdAt: '2026-12-01T08:00:00Z',
  attachments: [],
});
const ids = (messages: readonly ChatMessage[]) => messages.map((m) => m.id);

describe('merging pages', () => {
  it.each([
    ['a newer page goes behind', ['a', 'b'], ['c', 'd'], false, ['a', 'b', 'c', 'd']],
    ['an older page goes in front', ['c', 'd'], ['a', 'b'], true, ['a', 'b', 'c', 'd']],
    ['an overlapping page adds only what is new', ['a', 'b'], ['b', 'c'], false, ['a', 'b', 'c']],
    ['a page out of order keeps its order', ['a'], ['d', 'c'], false, ['a', 'd', 'c']],
    ['a page repeating an id places it once', ['a'], ['b', 'c', 'b'], false, ['a', 'b', 'c']],
  ])('%s', (_, held, page, older, expected) => {
    expect(
      ids(
        mergeMessages(
          held.map((id) => message(id)),
          page.map((id) => message(id)),
          older,
        ),
      ),
    ).toEqual(expected);
  });

  it('replaces a message held in its place with the latest version', () => {
    const merged = mergeMessages(
      [message('a'), message('b', 'old')],
      [message('b', 'first'), message('b', 'edited')],
      false,
    );
    expect(merged.map((m) => m.text)).toEqual(['a', 'edited']);
  });

  it.each([
    ['no page', { item: { id: 'c' } }],
    ['a negative total', { item: { id: 'c' }, page: { total: -1 } }],
    ['no conversation', { page: { total: 0 } }],
  ])('reads an answer with %s as unusable', (_, answer) => {
    expect(readMessageAnswer(answer)).toBeUndefined();
  });
});

interface Page {
  messages: string[];
  before?: string | null;
  after?: string | null;
  more?: boolean;
  unread?: boolean;
  id?: string;
}

// The server side: each message read answers the next scripted page (or failure).
function serve(script: (url: URL) => Page | number) {
  const asked: string[] = [];
  const seen: string[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const parsed = new URL(url);
      if (parsed.pathname.endsWith('/seen')) {
        seen.push(parsed.pathname);
        return Promise.resolve(new Response('{}'));
      }
      asked.push(parsed.search);
      const page = script(parsed);
      void init;
      if (typeof page === 'number') {
        return Promise.resolve(new Response(JSON.stringify({ message: '坏了' }), { status: page }));
      }
      const body = {
        item: {
          id: page.id ?? 'c-1',
          unreadForCustomer: page.unread ?? false,
          messages: page.messages.map((id) => message(id)),
        },
        page: {
          limit: 50,
          total: 0,
          beforeCursor: page.before ?? null,
          afterCursor: page.after ?? null,
          hasMoreAfter: page.more ?? false,
        },
      };
      return Promise.resolve(new Response(JSON.stringify(body)));
    }),
  );
  return { asked, seen };
}

function openFeed(id = 'c-1') {
  const onAuthFail = vi.fn(() => false);
  const feed = new ConversationFeed(onAuthFail, () => undefined);
  feed.setUp(id);
  return { feed, onAuthFail };
}

beforeEach(() => setSessionToken('token-1'));
afterEach(() => {
  clearSession();
  vi.unstubAllGlobals();
});

describe('conversation feed', () => {
  it('reads at most four pages a refresh, keeps moreNew, marks nothing seen, and goes on from there', async () => {
    let n = 0;
    const { asked, seen } = serve(() => {
      n += 1;
      return { messages: [`m${n}`], before: 'b0', after: `a${n}`, more: n < 6, unread: true };
    });
    const { feed } = openFeed();
    await feed.refresh();
    expect(asked).toEqual([
      '?limit=50',
      '?limit=50&after=a1',
      '?limit=50&after=a2',
      '?limit=50&after=a3',
    ]);
    expect(feed.snapshot().moreNew).toBe(true);
    expect(seen).toEqual([]);
    await feed.refresh();
    expect(asked.slice(4)).toEqual(['?limit=50&after=a4', '?limit=50&after=a5']);
    expect(ids(feed.snapshot().conversation!.messages)).toEqual([
      'm1',
      'm2',
      'm3',
      'm4',
      'm5',
      'm6',
    ]);
    expect(feed.snapshot().moreNew).toBe(false);
    expect(seen).toEqual(['/api/v1/conversations/c-1/seen']);
  });

  it('marks seen only when the record reports unread messages', async () => {
    const { seen } = serve(() => ({ messages: ['m1'], after: 'a1', unread: false }));
    const { feed } = openFeed();
    await feed.refresh();
    expect(seen).toEqual([]);
  });

  it('stops with a notice when the cursor does not advance, keeping what it shows', async () => {
    serve((url) => ({
      messages: ['m1'],
      after: url.searchParams.get('after') ?? 'a1',
      more: true,
    }));
    const { feed } = openFeed();
    await feed.refresh();
    const view = feed.snapshot();
    expect(view.meta.notice).toBe('消息游标未前进，请重新打开会话。');
    expect(ids(view.conversation!.messages)).toEqual(['m1']);
  });

  it('clears itself for an answer about another conversation', async () => {
    serve(() => ({ messages: ['m1'], id: 'c-2' }));
    const { feed } = openFeed();
    await feed.refresh();
    expect(feed.snapshot().conversation).toBeUndefined();
    expect(feed.snapshot().meta.notice).toBe('会话响应不匹配，请重新打开会话。');
  });

  it('keeps messages through a 500 and drops them on a 404, marking the feed revoked', async () => {
    let status: number | undefined;
    serve(() => status ?? { messages: ['m1'], after: 'a1' });
    const { feed, onAuthFail } = openFeed();
    await feed.refresh();
    status = 500;
    await feed.refresh();
    expect(feed.snapshot().meta).toMatchObject({ stale: true, revoked: false });
    expect(ids(feed.snapshot().conversation!.messages)).toEqual(['m1']);
    status = 404;
    await feed.refresh();
    expect(feed.snapshot().meta).toMatchObject({ stale: false, revoked: true });
    expect(feed.snapshot().conversation).toBeUndefined();
    expect(onAuthFail).toHaveBeenCalledTimes(2);
  });

  it('reads older pages in front without moving the after position, and none before the start', async () => {
    const { asked } = serve((url) =>
      url.searchParams.has('before')
        ? { messages: ['m0'], before: null, after: 'x' }
        : { messages: ['m1'], before: 'b1', after: 'a1' },
    );
    const { feed } = openFeed();
    await feed.refresh();
    await feed.loadOlder();
    expect(ids(feed.snapshot().conversation!.messages)).toEqual(['m0', 'm1']);
    expect(feed.snapshot().beforeCursor).toBeNull();
    await feed.loadOlder();
    await feed.refresh();
    expect(asked).toEqual(['?limit=50', '?limit=50&before=b1', '?limit=50&after=a1']);
  });

  it('drops a page that arrives after invalidate, and one that arrives for another account', async () => {
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    serve(() => ({ messages: ['late'], after: 'a1' }));
    const slow = vi.mocked(fetch).getMockImplementation()!;
    vi.mocked(fetch).mockImplementation(async (...args) => {
      await held;
      return slow(...(args as [string, RequestInit]));
    });
    const { feed } = openFeed();
    const reading = feed.refresh();
    feed.invalidate();
    release();
    await reading;
    expect(feed.snapshot().conversation).toBeUndefined();

    const second = feed.refresh();
    setSessionToken('token-2');
    await second;
    feed.setUp('c-1');
    expect(feed.snapshot().conversation).toBeUndefined();
    expect(feed.snapshot().loading).toBe(true);
  });
});

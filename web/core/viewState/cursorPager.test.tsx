import { act, render, screen } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CursorPageControls } from '../../ui/CursorPageControls';
import { useCursorPager } from './cursorPager';
import { clearSession, setSessionToken } from '../session/sessionStore';

interface Entry {
  surfaceId: string;
}

const catalogue: Entry[] = [
  ...Array.from({ length: 120 }, (_, i) => ({ surfaceId: `oak-${i + 1}` })),
  ...Array.from({ length: 30 }, (_, i) => ({ surfaceId: `pine-${i + 1}` })),
];

type Failure = 'network' | number | undefined;

// The server side of a paged list: cursors are offsets written as "c{offset}".
const server = {
  failure: undefined as Failure,
  answer: undefined as ((url: URL) => unknown) | undefined,
  hold: undefined as Promise<void> | undefined,
  requests: [] as URL[],
};

function page(url: URL): unknown {
  const query = url.searchParams.get('q') ?? '';
  const matches = catalogue.filter((entry) => entry.surfaceId.includes(query));
  const offset = Number(url.searchParams.get('cursor')?.slice(1) ?? 0);
  const nextOffset = offset + 50;
  return {
    items: matches.slice(offset, nextOffset),
    page: {
      total: matches.length,
      nextCursor: nextOffset < matches.length ? `c${nextOffset}` : null,
    },
  };
}

function fakeResponse(status: number, body: unknown): Response {
  const text = JSON.stringify(body);
  return {
    status,
    statusText: '',
    ok: status < 300,
    text: () => Promise.resolve(text),
  } as unknown as Response;
}

async function answer(url: string): Promise<Response> {
  const parsed = new URL(url);
  server.requests.push(parsed);
  const { failure, hold } = server;
  const body = (server.answer ?? page)(parsed);
  await hold;
  if (failure === 'network') throw new TypeError('Failed to fetch');
  if (failure !== undefined) return fakeResponse(failure, { message: 'refused' });
  return fakeResponse(200, body);
}

const onFailure = vi.fn();

function Favorites({ busy = false }: { busy?: boolean }) {
  const pager = useCursorPager<Entry>({
    endpoint: '/me/favorites',
    listName: 'selection:favorites',
    filterKey: 'status',
    noPageNotice: () => '服务器尚未支持收藏和足迹分页，请更新后端。',
    onFailure,
    busy,
  });
  return (
    <section>
      <input
        aria-label="search"
        value={pager.query}
        onInput={(event) => pager.changeQuery(event.currentTarget.value)}
      />
      <CursorPageControls pager={pager} refreshLabel="刷新" busy={busy} />
      {pager.notice && <p role="alert">{pager.notice}</p>}
      {pager.loading && <p role="status">读取中</p>}
      <ul data-query={pager.query} data-stale={pager.stale} data-denied={pager.accessDenied}>
        {pager.items.map((entry) => (
          <li key={entry.surfaceId}>{entry.surfaceId}</li>
        ))}
      </ul>
    </section>
  );
}

const user = () => userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
const settle = (ms = 300) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const button = (name: string) => screen.getByRole('button', { name });
const shownIds = () => screen.queryAllByRole('listitem').map((item) => item.textContent);
const pageLabel = () => document.querySelector('.cursor-pager-label')?.textContent;
const lastRequest = () => server.requests[server.requests.length - 1];
const list = () => screen.getByRole('list');

async function open(busy = false) {
  const view = render(<Favorites busy={busy} />);
  await settle();
  return view;
}

async function toThirdPageOfOak() {
  const view = await open();
  await user().type(screen.getByLabelText('search'), 'oak');
  await settle();
  await user().click(button('下一页'));
  await settle(0);
  await user().click(button('下一页'));
  await settle(0);
  return view;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('fetch', vi.fn(answer));
  setSessionToken('tok-a');
  Object.assign(server, { failure: undefined, answer: undefined, hold: undefined, requests: [] });
});

afterEach(() => {
  clearSession();
  vi.useRealTimers();
});

describe('useCursorPager loading', () => {
  it('loads the first page 300 ms after it is shown, with limit, q and the filter', async () => {
    render(<Favorites />);
    expect(screen.getByRole('status')).toHaveTextContent('读取中');
    await settle(299);
    expect(server.requests).toEqual([]);
    await settle(1);
    expect(lastRequest().toString()).toBe(
      'https://core.talvero.test/api/v1/me/favorites?limit=50&q=&status=all',
    );
    expect(shownIds()).toHaveLength(50);
    expect(pageLabel()).toBe('第 1 页 · 匹配 150 条');
    expect(button('返回首页')).toBeDisabled();
    expect(button('上一页')).toBeDisabled();
    expect(button('下一页')).toBeEnabled();
    expect(button('刷新')).toBeEnabled();
  });

  it('pages forward and back with the cursor stack', async () => {
    await toThirdPageOfOak();
    expect(lastRequest().searchParams.get('cursor')).toBe('c100');
    expect(shownIds()).toEqual(catalogue.slice(100, 120).map((entry) => entry.surfaceId));
    expect(pageLabel()).toBe('第 3 页 · 匹配 120 条');
    expect(button('下一页')).toBeDisabled();
    await user().click(button('上一页'));
    await settle(0);
    expect(lastRequest().searchParams.get('cursor')).toBe('c50');
    expect(pageLabel()).toBe('第 2 页 · 匹配 120 条');
    await user().click(button('返回首页'));
    await settle(0);
    expect(lastRequest().searchParams.has('cursor')).toBe(false);
    expect(pageLabel()).toBe('第 1 页 · 匹配 120 条');
  });

  it('disables every control while a page loads', async () => {
    await toThirdPageOfOak();
    server.hold = new Promise(() => undefined);
    await user().click(button('上一页'));
    for (const name of ['刷新', '返回首页', '上一页', '下一页'])
      expect(button(name)).toBeDisabled();
  });

  it('comes back on the third page with the same search after the view was left', async () => {
    const { unmount } = await toThirdPageOfOak();
    unmount();
    await open();
    expect(screen.getByLabelText('search')).toHaveValue('oak');
    expect(lastRequest().searchParams.get('q')).toBe('oak');
    expect(lastRequest().searchParams.get('cursor')).toBe('c100');
    expect(pageLabel()).toBe('第 3 页 · 匹配 120 条');
  });

  it('goes back to the first page when the search changes, 300 ms after the last keystroke', async () => {
    await toThirdPageOfOak();
    const sent = server.requests.length;
    const typing = user();
    await typing.type(screen.getByLabelText('search'), '-1');
    expect(shownIds()).toEqual([]);
    await settle(299);
    expect(server.requests).toHaveLength(sent);
    await settle(1);
    expect(server.requests).toHaveLength(sent + 1);
    expect(lastRequest().searchParams.get('q')).toBe('oak-1');
    expect(lastRequest().searchParams.has('cursor')).toBe(false);
    expect(pageLabel()).toBe('第 1 页 · 匹配 32 条');
  });

  it('uses only the first 50 items of an answer', async () => {
    server.answer = () => ({
      items: catalogue.slice(0, 60),
      page: { total: 60, nextCursor: null },
    });
    await open();
    expect(shownIds()).toHaveLength(50);
  });

  it('drops a late answer for a search that was replaced', async () => {
    await open();
    let release!: () => void;
    server.hold = new Promise((done) => (release = done));
    await user().type(screen.getByLabelText('search'), 'oak');
    await settle();
    server.hold = undefined;
    await user().clear(screen.getByLabelText('search'));
    await user().type(screen.getByLabelText('search'), 'pine');
    await settle();
    release();
    await settle(0);
    expect(shownIds()).toHaveLength(30);
    expect(shownIds()[0]).toBe('pine-1');
  });
});

describe('useCursorPager failures', () => {
  it('keeps page 3 through a network failure and says the data may be old', async () => {
    await toThirdPageOfOak();
    server.failure = 'network';
    await user().click(button('刷新'));
    await settle(0);
    expect(shownIds()).toHaveLength(20);
    expect(screen.getByRole('alert')).toHaveTextContent(
      '暂时无法更新。当前显示上次读取的资料，可能已过期，请刷新确认。',
    );
    expect(list()).toHaveAttribute('data-stale', 'true');
    expect(pageLabel()).toBe('第 3 页 · 匹配 120 条');
    expect(onFailure).toHaveBeenLastCalledWith(expect.objectContaining({ status: 0 }));
  });

  it('clears the list on a 403, returns to the first page and says access is gone', async () => {
    const { unmount } = await toThirdPageOfOak();
    server.failure = 403;
    await user().click(button('刷新'));
    await settle(0);
    expect(shownIds()).toEqual([]);
    expect(screen.getByRole('alert')).toHaveTextContent('此资料已无法访问，请重新打开或刷新。');
    expect(list()).toHaveAttribute('data-denied', 'true');
    expect(pageLabel()).toBeUndefined();
    expect(button('上一页')).toBeDisabled();
    expect(onFailure).toHaveBeenLastCalledWith(expect.objectContaining({ status: 403 }));
    unmount();
    server.failure = undefined;
    await open();
    expect(lastRequest().searchParams.get('q')).toBe('oak');
    expect(lastRequest().searchParams.has('cursor')).toBe(false);
  });

  it('keeps the stack through a passing failure before anything was shown, so refresh retries it', async () => {
    const { unmount } = await toThirdPageOfOak();
    unmount();
    server.failure = 503;
    await open();
    expect(shownIds()).toEqual([]);
    expect(screen.getByRole('alert')).toHaveTextContent('服务暂时不可用，请稍后重试。');
    expect(list()).toHaveAttribute('data-stale', 'false');
    server.failure = undefined;
    await user().click(button('刷新'));
    await settle(0);
    expect(lastRequest().searchParams.get('cursor')).toBe('c100');
    expect(pageLabel()).toBe('第 3 页 · 匹配 120 条');
  });

  it("shows the list's own notice and the first page for a server without paging", async () => {
    const { unmount } = await toThirdPageOfOak();
    server.answer = () => ({ items: catalogue.slice(0, 5) });
    await user().click(button('刷新'));
    await settle(0);
    expect(shownIds()).toEqual([]);
    expect(screen.getByRole('alert')).toHaveTextContent(
      '服务器尚未支持收藏和足迹分页，请更新后端。',
    );
    expect(button('上一页')).toBeDisabled();
    unmount();
    server.answer = undefined;
    await open();
    expect(lastRequest().searchParams.has('cursor')).toBe(false);
  });
});

describe('useCursorPager accounts and actions', () => {
  it('shows the next customer every list on its first page with an empty search', async () => {
    await toThirdPageOfOak();
    await act(() => setSessionToken('tok-b'));
    expect(shownIds()).toEqual([]);
    expect(screen.getByLabelText('search')).toHaveValue('');
    await settle();
    expect(lastRequest().searchParams.get('q')).toBe('');
    expect(lastRequest().searchParams.has('cursor')).toBe(false);
    expect(pageLabel()).toBe('第 1 页 · 匹配 150 条');
  });

  it('neither loads nor changes its search while an action of the list runs', async () => {
    const sent = server.requests.length;
    await open(true);
    expect(server.requests).toHaveLength(sent);
    expect(button('刷新')).toBeDisabled();
    await user().type(screen.getByLabelText('search'), 'oak');
    await settle();
    expect(server.requests).toHaveLength(sent);
    expect(list()).toHaveAttribute('data-query', '');
  });

  it('runs the first load that fell during an action once the action ends', async () => {
    const sent = server.requests.length;
    const view = await open(true);
    expect(server.requests).toHaveLength(sent);
    expect(screen.getByRole('status')).toHaveTextContent('读取中');
    view.rerender(<Favorites busy={false} />);
    await settle(0);
    expect(server.requests).toHaveLength(sent + 1);
    expect(shownIds()).toHaveLength(50);
    expect(screen.queryByRole('status')).toBeNull();
    expect(button('刷新')).toBeEnabled();
  });
});

describe('CursorPageControls', () => {
  it.each([
    ['in matches by default', undefined, '第 2 页 · 匹配 120 条'],
    [
      "in the list's own words",
      (n: number, total: number) => `第 ${n} 页 · 共 ${total} 条`,
      '第 2 页 · 共 120 条',
    ],
  ])('labels the page %s', (_, label, expected) => {
    render(
      <CursorPageControls
        pager={{
          cursors: ['', 'c50'],
          total: 120,
          nextCursor: null,
          loaded: true,
          loading: false,
          refresh: vi.fn(),
          first: vi.fn(),
          previous: vi.fn(),
          next: vi.fn(),
        }}
        refreshLabel="刷新订单"
        pageLabel={label}
      />,
    );
    expect(pageLabel()).toBe(expected);
    expect(button('下一页')).toBeDisabled();
    expect(button('上一页')).toBeEnabled();
  });
});

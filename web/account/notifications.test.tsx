import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { settle, signedInWithFakeTimers } from '../testing/signedInViews';
import { useNotificationList } from './notificationList';
import { NotificationsPane } from './NotificationsPane';

interface Row {
  id: string;
  read: boolean;
}

// The server's notices; a mark can be held back to see what happens meanwhile.
function serve(rows: Row[]) {
  const state = { rows, reads: [] as string[], hold: undefined as Promise<void> | undefined };
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const { pathname, searchParams } = new URL(url);
      const json = (body: unknown) => new Response(JSON.stringify(body));
      if (init.method === 'POST') {
        await state.hold;
        const id = pathname.match(/notifications\/([^/]+)\/read/)?.[1];
        for (const row of state.rows) if (!id || row.id === id) row.read = true;
        return json({ unread: state.rows.filter((row) => !row.read).length });
      }
      state.reads.push(searchParams.get('status') ?? '');
      const status = searchParams.get('status');
      const items = state.rows
        .filter((row) => status === 'all' || (status === 'read') === row.read)
        .map((row) => ({
          ...row,
          title: `通知 ${row.id}`,
          body: '正文',
          at: '2026-12-01T00:00:00Z',
        }));
      return json({
        items,
        unread: state.rows.filter((row) => !row.read).length,
        page: { limit: 50, total: items.length, nextCursor: null },
      });
    }),
  );
  return state;
}

function Pane() {
  const list = useNotificationList(() => false);
  return (
    <>
      <NotificationsPane list={list} onOrders={vi.fn()} />
      <button type="button" onClick={list.refresh}>
        poll
      </button>
    </>
  );
}

signedInWithFakeTimers();

describe('progress notices', () => {
  it('under "unread", a marked notice leaves the page and the total at once, and reads are refused meanwhile', async () => {
    const rows = Array.from({ length: 12 }, (_, i) => ({ id: `n${i}`, read: false }));
    const server = serve(rows);
    render(<Pane />);
    fireEvent.change(screen.getByLabelText('通知状态'), { target: { value: 'unread' } });
    await settle(300);
    expect(screen.getAllByRole('button', { name: '标为已读' })).toHaveLength(12);
    expect(screen.getByText('第 1 页 · 匹配 12 条')).toBeInTheDocument();

    let release: () => void = () => undefined;
    server.hold = new Promise((resolve) => (release = resolve));
    fireEvent.click(screen.getAllByRole('button', { name: '标为已读' })[0]);
    const readsBefore = server.reads.length;
    fireEvent.click(screen.getByRole('button', { name: 'poll' }));
    await settle();
    expect(server.reads).toHaveLength(readsBefore);
    release();
    await settle();
    // The local result first, then the mark's own re-read brings the server's page.
    expect(screen.getAllByRole('button', { name: '标为已读' })).toHaveLength(11);
    expect(screen.getByText('第 1 页 · 匹配 11 条')).toBeInTheDocument();
    expect(server.reads.length).toBeGreaterThan(readsBefore);
    expect(screen.getByLabelText('11 条未读')).toBeInTheDocument();
  });

  it('marks all read under "all" and keeps every row, without the unread mark', async () => {
    serve([
      { id: 'a', read: false },
      { id: 'b', read: true },
    ]);
    const { container } = render(<Pane />);
    await settle(300);
    fireEvent.click(screen.getByRole('button', { name: '全部标为已读' }));
    await settle();
    expect(container.querySelectorAll('.notice-row')).toHaveLength(2);
    expect(container.querySelectorAll('.notice-unread')).toHaveLength(0);
    expect(screen.queryByRole('button', { name: '全部标为已读' })).toBeNull();
  });
});

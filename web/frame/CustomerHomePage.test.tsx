import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { render as renderPlain } from 'preact';
import { describe, expect, it, vi } from 'vitest';
import { CustomerHomePage } from './CustomerHomePage';

const item = (id: string, thumbnail = '') => ({
  id,
  code: `C-${id}`,
  name: { zh: `花色${id}` },
  series: 'solid',
  seriesLabel: '纯色',
  thumbnail,
});

function answer(items: unknown[]) {
  return vi.fn(() => Promise.resolve(new Response(JSON.stringify({ items }))));
}

const renderHome = (authenticated = false) =>
  render(<CustomerHomePage authenticated={authenticated} onBrowse={vi.fn()} onLogin={vi.fn()} />);

describe('home page', () => {
  it('shows the first three patterns that have a thumbnail, wherever they stand', async () => {
    vi.stubGlobal(
      'fetch',
      answer([
        item('1'),
        item('2'),
        item('3', '/api/v1/p3.jpg'),
        item('4'),
        item('5', '/api/v1/p5.jpg'),
        item('6', 'https://cdn.test/p6.jpg'),
        item('7', '/api/v1/p7.jpg'),
      ]),
    );
    renderHome();
    await waitFor(() =>
      expect(screen.getAllByRole('button', { name: '浏览花色库' })).toHaveLength(3),
    );
    expect(screen.getAllByRole('img').map((image) => image.getAttribute('alt'))).toEqual([
      '花色3',
      '花色5',
      '花色6',
    ]);
    expect(screen.getByText('C-3')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: '花色预览' })).toHaveAttribute('aria-busy', 'false');
  });

  it('keeps the decorative mark when no pattern has a thumbnail', async () => {
    vi.stubGlobal('fetch', answer([item('1'), item('2')]));
    const { container } = renderHome();
    await waitFor(() =>
      expect(screen.getByRole('region', { name: '花色预览' })).toHaveAttribute(
        'aria-busy',
        'false',
      ),
    );
    expect(screen.queryByRole('button', { name: '浏览花色库' })).toBeNull();
    expect(container.querySelector('.home-mark')).toHaveAttribute('aria-hidden', 'true');
  });

  it('offers sign-in to guests only', () => {
    vi.stubGlobal('fetch', answer([]));
    const { unmount } = renderHome(false);
    expect(screen.getByRole('button', { name: '登录 / 注册' })).toBeInTheDocument();
    unmount();
    renderHome(true);
    expect(screen.queryByRole('button', { name: '登录 / 注册' })).toBeNull();
  });

  it('says when the library is offline and retries on request', async () => {
    const fetchStub = vi
      .fn()
      .mockRejectedValueOnce(new TypeError('offline'))
      .mockResolvedValue(new Response(JSON.stringify({ items: [item('1', '/api/v1/p1.jpg')] })));
    vi.stubGlobal('fetch', fetchStub);
    renderHome();
    const retry = await screen.findByRole('button', { name: '重试连接' });
    expect(screen.getByText('暂时连不上材质库，请检查网络或服务连接后重试。')).toBeInTheDocument();
    fireEvent.click(retry);
    await waitFor(() =>
      expect(screen.getAllByRole('button', { name: '浏览花色库' })).toHaveLength(1),
    );
    expect(screen.queryByRole('button', { name: '重试连接' })).toBeNull();
    expect(fetchStub).toHaveBeenCalledTimes(2);
  });

  it('leaves out a record without a name to show and shows the others', async () => {
    vi.stubGlobal(
      'fetch',
      answer([
        { id: 'broken', thumbnail: '/api/v1/broken.jpg' },
        { ...item('2', '/api/v1/p2.jpg'), name: undefined },
        item('3', '/api/v1/p3.jpg'),
      ]),
    );
    renderHome();
    await waitFor(() =>
      expect(screen.getAllByRole('button', { name: '浏览花色库' })).toHaveLength(2),
    );
    expect(screen.getAllByRole('img').map((image) => image.getAttribute('alt'))).toEqual([
      'C-2',
      '花色3',
    ]);
  });

  it('aborts its request the moment it leaves, not a frame later', () => {
    let signal: AbortSignal | undefined;
    vi.stubGlobal(
      'fetch',
      vi.fn((_: string, init: RequestInit) => {
        signal = init.signal ?? undefined;
        return new Promise<Response>(() => undefined);
      }),
    );
    const root = document.body.appendChild(document.createElement('div'));
    renderPlain(
      <CustomerHomePage authenticated={false} onBrowse={vi.fn()} onLogin={vi.fn()} />,
      root,
    );
    expect(signal?.aborted).toBe(false);
    renderPlain(null, root);
    expect(signal?.aborted).toBe(true);
    root.remove();
  });
});

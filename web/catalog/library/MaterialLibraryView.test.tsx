import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken } from '../../core';
import { MaterialLibraryView } from './MaterialLibraryView';

const pattern = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  code: `TV-${id}`,
  name: { zh: `花色${id}` },
  series: 'solid',
  seriesLabel: '纯色',
  steelOptions: ['', ''],
  ...extra,
});

interface Call {
  method: string;
  path: string;
}

function serve(library: () => unknown, steel: unknown = { items: [] }) {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const parsed = new URL(url);
      // A bare "?" is no search in a URL; the request is told by the address as sent.
      const path = url.slice(url.indexOf('/api/v1') + '/api/v1'.length);
      calls.push({ method: init.method ?? 'GET', path });
      const body = parsed.pathname.endsWith('/catalog/library')
        ? library()
        : path === '/catalog/steel-reference'
          ? steel
          : path === '/sample-carts/current'
            ? { item: { items: [{ productId: 'a' }, { productId: 'b' }] } }
            : {};
      return Promise.resolve(new Response(JSON.stringify(body)));
    }),
  );
  return calls;
}

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });
const tile = (name: string) => screen.getByRole('button', { name: new RegExp(name) });

function renderLibrary(props: Partial<Parameters<typeof MaterialLibraryView>[0]> = {}) {
  const handlers = { onLogin: vi.fn(), onCart: vi.fn(), onAuthFail: vi.fn(() => false) };
  render(<MaterialLibraryView guest {...handlers} {...props} />);
  return handlers;
}

beforeEach(() => clearSession());
afterEach(() => clearSession());

describe('pattern library', () => {
  it('shows the tiles with the steel reference and the count, and loads per edit', async () => {
    const calls = serve(
      () => ({ items: [pattern('1'), pattern('2', { steelOptions: ['0.8mm'] })] }),
      { items: [{ id: '1', sourceMatched: true, steelOptions: ['', '0.5mm'] }] },
    );
    renderLibrary();
    await settle();
    expect(screen.getByText('2 条目录花色')).toBeInTheDocument();
    expect(tile('花色1')).toHaveTextContent('钢板 · 0.5mm');
    expect(tile('花色2')).toHaveTextContent('钢板 · 0.8mm');
    fireEvent.input(screen.getByPlaceholderText('输入花色编码、名称或系列'), {
      target: { value: ' ' },
    });
    await settle();
    const loads = calls.filter((call) => call.path.startsWith('/catalog/library?'));
    expect(loads.map((call) => call.path)).toEqual(['/catalog/library?', '/catalog/library?']);
  });

  it('reads "待确认" for a pattern whose steel options are all empty', async () => {
    serve(() => ({ items: [pattern('1')] }));
    renderLibrary();
    await settle();
    expect(tile('花色1')).toHaveTextContent('钢板 · 待确认');
  });

  it('closes an open pattern that a reload no longer holds', async () => {
    let listed = [pattern('1'), pattern('2')];
    serve(() => ({ items: listed }));
    renderLibrary();
    await settle();
    fireEvent.click(tile('花色2'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    listed = [pattern('1')];
    fireEvent.click(screen.getByRole('button', { name: '刷新花色' }));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('records a signed-in opening, but not a guest one nor the reopening after sign-in', async () => {
    const calls = serve(() => ({ items: [pattern('1')] }));
    renderLibrary();
    await settle();
    fireEvent.click(tile('花色1'));
    expect(calls.filter((call) => call.method === 'PUT')).toEqual([]);
    screen.getByRole('button', { name: '关闭' }).click();
    await settle();

    // After sign-in the frame creates the view anew with what the guest handed over.
    setSessionToken('token-1');
    render(
      <MaterialLibraryView
        guest={false}
        initial={{ query: '', series: '全部', surfaceId: '1' }}
        onLogin={vi.fn()}
        onCart={vi.fn()}
        onAuthFail={() => false}
      />,
    );
    await settle();
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(calls.filter((call) => call.method === 'PUT')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    fireEvent.click(screen.getAllByRole('button', { name: /花色1/ })[1]);
    expect(calls.filter((call) => call.method === 'PUT')).toEqual([
      { method: 'PUT', path: '/me/views/1' },
    ]);
  });

  it('sends a guest to sign-in with the query, series and open pattern', async () => {
    serve(() => ({ items: [pattern('1')] }));
    const { onLogin } = renderLibrary();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '纯色' }));
    await settle();
    fireEvent.click(tile('花色1'));
    fireEvent.click(screen.getByRole('button', { name: '收藏' }));
    expect(onLogin).toHaveBeenCalledWith({ query: '', series: 'solid', surfaceId: '1' });
  });

  it('counts the cart for a signed-in customer', async () => {
    setSessionToken('token-2');
    serve(() => ({ items: [] }));
    const { onCart } = renderLibrary({ guest: false });
    await waitFor(() => expect(onCart).toHaveBeenCalledWith(2));
    expect(screen.getByText('暂无匹配花色')).toBeInTheDocument();
  });

  it('keeps the list on a failure and says so, unless the frame takes the failure', async () => {
    let fail = false;
    serve(() => {
      if (fail) throw new TypeError('offline');
      return { items: [pattern('1')] };
    });
    renderLibrary();
    await settle();
    fail = true;
    fireEvent.click(screen.getByRole('button', { name: '刷新花色' }));
    await settle();
    expect(tile('花色1')).toBeInTheDocument();
    expect(screen.getByText('目录未能同步')).toBeInTheDocument();
    expect(screen.getByText('网络暂时无法连接，请检查网络或连接设置后重试。')).toBeInTheDocument();
  });
});

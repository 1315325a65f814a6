import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { settle, signedInWithFakeTimers } from '../testing/signedInViews';
import { OrdersPane } from './OrdersPane';
import { SampleCartView } from './SampleCartView';

const json = (body: unknown, status = 200) =>
  Promise.resolve(new Response(JSON.stringify(body), { status }));

// A cart of three lines; each write answers with the status the test sets.
function serveCart() {
  const state = {
    lines: ['a', 'b', 'c'].map((productId) => ({ productId, sampleSize: 'A4', quantity: 1 })),
    writeStatus: 200,
    written: [] as unknown[],
  };
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const { pathname } = new URL(url);
      if (pathname.endsWith('/sample-carts/current')) return json({ item: { items: state.lines } });
      if (pathname.endsWith('/catalog/library')) {
        return json({ items: [{ id: 'a', name: { zh: '烟熏木纹' }, code: 'TV-1' }] });
      }
      if (pathname.endsWith('/sample-carts')) {
        state.written.push(JSON.parse(init.body as string));
        return json(state.writeStatus === 200 ? {} : { message: '拒绝' }, state.writeStatus);
      }
      return json({});
    }),
  );
  return state;
}

const names = () =>
  screen.queryAllByRole('listitem').map((item) => item.querySelector('strong')?.textContent);

signedInWithFakeTimers();

describe('sample cart', () => {
  it('undoes a clear with the lines in their order, and offers no undo when the clear failed', async () => {
    const server = serveCart();
    const onChange = vi.fn();
    render(<SampleCartView onChange={onChange} onAuthFail={() => false} />);
    await settle();
    expect(names()).toEqual(['烟熏木纹', 'b', 'c']);
    fireEvent.click(screen.getByRole('button', { name: '清空' }));
    fireEvent.click(screen.getByRole('button', { name: '确认清空 3 款' }));
    await settle();
    expect(names()).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: '撤销' }));
    await settle();
    expect(names()).toEqual(['烟熏木纹', 'b', 'c']);
    expect(server.written.at(-1)).toEqual({ productIds: ['a', 'b', 'c'], items: server.lines });

    server.writeStatus = 500;
    fireEvent.click(screen.getByRole('button', { name: '清空' }));
    fireEvent.click(screen.getByRole('button', { name: '确认清空 3 款' }));
    await settle();
    expect(names()).toEqual(['烟熏木纹', 'b', 'c']);
    expect(screen.getByRole('status')).toHaveTextContent('保存失败，请重试');
    expect(screen.queryByRole('button', { name: '撤销' })).toBeNull();
    expect(onChange).toHaveBeenLastCalledWith(3);
  });

  it.each([
    [404, 'denied', 0],
    [401, 'taken', 3],
  ])('on a %d to a write the view is %s', async (status, outcome, count) => {
    const server = serveCart();
    const onChange = vi.fn();
    const onAuthFail = vi.fn((failure: unknown) => (failure as { status: number }).status === 401);
    render(<SampleCartView onChange={onChange} onAuthFail={onAuthFail} />);
    await settle();
    server.writeStatus = status;
    fireEvent.click(screen.getByRole('button', { name: '增加 烟熏木纹 的数量' }));
    await settle();
    if (outcome === 'denied') {
      expect(screen.getByRole('button', { name: '重新读取购物车' })).toBeInTheDocument();
      expect(screen.getByRole('alert')).toHaveTextContent('此资料已无法访问，请重新打开或刷新。');
    } else {
      expect(onAuthFail).toHaveBeenCalled();
    }
    expect(onChange).toHaveBeenLastCalledWith(count === 0 ? 0 : expect.any(Number));
  });
});

describe('orders pane', () => {
  it('walks 120 orders in three pages of 50, 50 and 20, labelled with the total', async () => {
    const orders = Array.from({ length: 120 }, (_, i) => ({
      id: `order-${i}`,
      stageLabel: '质检',
    }));
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string) => {
        const offset = Number(new URL(url).searchParams.get('cursor') ?? 0);
        const next = offset + 50 < orders.length ? String(offset + 50) : null;
        return json({
          items: orders.slice(offset, offset + 50),
          page: { total: 120, nextCursor: next },
        });
      }),
    );
    const { container } = render(<OrdersPane onAuthFail={() => false} initialOrderId="order-3" />);
    await settle(300);
    expect(container.querySelectorAll('.order-card')).toHaveLength(50);
    expect(screen.getByText('第 1 页 · 共 120 条')).toBeInTheDocument();
    expect(container.querySelector('.order-card.current')?.textContent).toContain('order-3');
    for (const [page, count] of [
      [2, 50],
      [3, 20],
    ]) {
      fireEvent.click(screen.getByRole('button', { name: '下一页' }));
      await settle();
      expect(container.querySelectorAll('.order-card')).toHaveLength(count);
      expect(screen.getByText(`第 ${page} 页 · 共 120 条`)).toBeInTheDocument();
    }
    expect(screen.getByRole('button', { name: '下一页' })).toBeDisabled();
  });
});

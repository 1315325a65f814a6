import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { settle, signedInWithFakeTimers } from '../testing/signedInViews';
import { CustomerQuotesPane } from './CustomerQuotesPane';
import { readQuoteRecord } from './quoteRecord';

const record = (id: string, status: string, extra: Record<string, unknown> = {}) => ({
  id,
  clientId: 'c-1',
  company: '岚朔家居',
  email: 'buyer@example.test',
  message: '想要报价',
  status,
  productIds: ['m-1'],
  versions: [{ status: 'draft', at: '2026-12-01 08:00', note: '员工本地处理' }],
  ...extra,
});

interface Server {
  detail: Record<string, unknown>;
  decision: { status: number; body: unknown };
  decided: unknown[];
}

function serve(list: Record<string, unknown>[]): Server {
  const server: Server = { detail: {}, decision: { status: 200, body: {} }, decided: [] };
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const { pathname } = new URL(url);
      const json = (body: unknown, status = 200) =>
        Promise.resolve(new Response(JSON.stringify(body), { status }));
      if (pathname.endsWith('/auth/session')) {
        return json({ authenticated: true, principal: { type: 'customer', id: 'c-1' } });
      }
      if (pathname.endsWith('/decision')) {
        server.decided.push(JSON.parse(init.body as string));
        return json(server.decision.body, server.decision.status);
      }
      const one = pathname.match(/quotes\/mine\/(.+)$/)?.[1];
      if (one) return json({ item: server.detail[one] });
      return json({ items: list, page: { total: list.length, nextCursor: null } });
    }),
  );
  return server;
}

const button = (name: string) => screen.getByRole('button', { name });

signedInWithFakeTimers();

describe('quote record', () => {
  it.each([
    ['a version without a note', { versions: [{ status: 'draft', at: 'x' }] }],
    ['an unknown status', { status: 'paid' }],
    ['a product id that is no text', { productIds: [7] }],
  ])('refuses %s', (_, change) => {
    expect(readQuoteRecord(record('q-1', 'quoted', change))).toBeUndefined();
  });
});

describe('quotes pane', () => {
  it('lists the customer own and unowned entries, hides notes of the local setup', async () => {
    const server = serve([
      record('q-1', 'quoted'),
      record('q-2', 'draft', { clientId: '' }),
      record('q-3', 'quoted', { clientId: 'someone-else' }),
    ]);
    server.detail['q-1'] = record('q-1', 'quoted');
    render(<CustomerQuotesPane onAuthFail={() => false} />);
    await settle(300);
    expect(screen.getAllByRole('button', { name: '查看报价' })).toHaveLength(2);
    fireEvent.click(screen.getAllByRole('button', { name: '查看报价' })[0]);
    await settle(300);
    expect(screen.getByText('2026-12-01 08:00')).toBeInTheDocument();
    expect(screen.queryByText('员工本地处理')).toBeNull();
  });

  it('decides only a sent quote, only after its confirmation, and says where the order is', async () => {
    const server = serve([record('q-1', 'quoted'), record('q-2', 'in_review')]);
    server.detail['q-1'] = record('q-1', 'quoted');
    server.detail['q-2'] = record('q-2', 'in_review');
    const onCreatedOrder = vi.fn();
    render(<CustomerQuotesPane onAuthFail={() => false} onCreatedOrder={onCreatedOrder} />);
    await settle(300);
    fireEvent.click(screen.getAllByRole('button', { name: '查看报价' })[1]);
    await settle(300);
    expect(button('接受报价')).toBeDisabled();
    expect(button('拒绝报价')).toBeDisabled();

    fireEvent.click(screen.getAllByRole('button', { name: '查看报价' })[0]);
    await settle(300);
    fireEvent.click(button('接受报价'));
    expect(server.decided).toEqual([]);
    server.decision.body = { item: record('q-1', 'accepted'), order: { id: 'order-9' } };
    fireEvent.click(button('确认接受并建立订单记录'));
    await settle(300);
    expect(server.decided).toEqual([{ decision: 'accepted' }]);
    expect(screen.getByText(/报价已确认。订单记录可在我的订单中查看。/)).toBeInTheDocument();
    fireEvent.click(button('查看订单'));
    expect(onCreatedOrder).toHaveBeenCalledWith('order-9');
  });

  it.each([
    [
      'a 409 with the server text',
      { status: 409, body: { message: '报价状态已变化' } },
      '报价状态已变化',
    ],
    [
      'an answer with another status',
      { status: 200, body: { item: record('q-1', 'rejected') } },
      '确认结果暂不可读，请刷新核对，勿重复提交。',
    ],
  ])('shows %s and needs the quote read again before another decision', async (_, answer, text) => {
    const server = serve([record('q-1', 'quoted')]);
    server.detail['q-1'] = record('q-1', 'quoted');
    render(<CustomerQuotesPane onAuthFail={() => false} />);
    await settle(300);
    fireEvent.click(button('查看报价'));
    await settle(300);
    fireEvent.click(button('接受报价'));
    server.decision = answer;
    fireEvent.click(button('确认接受并建立订单记录'));
    await settle(300);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(button('接受报价')).toBeDisabled();
  });
});

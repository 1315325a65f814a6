import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken } from '../../core';
import { readCatalogItem, type CatalogItem } from '../catalogItem';
import { MaterialDetailDialog } from './MaterialDetailDialog';
import { pictureType } from './MaterialPreviewPanel';
import { SimilarPatternsSlot, type SimilarPatternsHost } from './similarPatternsSlot';
import { reviewPoints, propertyRows } from './propertyRows';

const surface = readCatalogItem({
  id: 'm-1',
  code: 'TV-101',
  name: { zh: '烟熏木纹', en: 'Smoked Wood' },
  series: 'matched-floor',
  seriesLabel: '对纹地板系列',
  category: 'flooring',
  colorFamily: 'brown',
  colorFamilyLabel: '棕色',
  materials: ['冷轧钢板', 'PET 饰面膜'],
  thickness: [
    { value: 0.5, unit: 'mm' },
    { value: '0.6', unit: 'mm' },
  ],
  sheetSizes: [{ width: 1220, height: 2440, unit: 'mm' }],
  steelOptions: ['', '0.6mm'],
  thumbnail: `/api/v1/catalog/materials/material-${'0'.repeat(24)}/assets/preview/0`,
  needsReview: ['材质与样品规格', '正式云端上架状态', 'a', 'b', 'c', 'd'],
}) as CatalogItem;

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

type Route = (init: RequestInit) => { status?: number; body?: unknown; hold?: Promise<void> };

function serve(routes: Record<string, Route>) {
  const calls: string[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = url.slice(url.indexOf('/api/v1') + 7);
      const key = `${init.method ?? 'GET'} ${path}`;
      calls.push(key);
      const route = Object.entries(routes).find(([pattern]) => key.startsWith(pattern))?.[1];
      const { status = 200, body = {}, hold } = route ? route(init) : {};
      await hold;
      return new Response(JSON.stringify(body), { status });
    }),
  );
  return calls;
}

beforeEach(() => setSessionToken('token-1'));
afterEach(() => clearSession());

describe('property table', () => {
  it('lists every row with its value pieces, empty ones pending', () => {
    const rows = propertyRows(surface).map((row) => [row.zh, row.pieces.join(row.separator)]);
    expect(rows).toEqual([
      ['编号', 'TV-101'],
      ['系列', '对纹地板系列'],
      ['类别', 'flooring'],
      ['色系', '棕色'],
      ['明暗', ''],
      ['纹理', ''],
      ['饰面', ''],
      ['材料', '冷轧钢板、PET 饰面膜'],
      ['应用', ''],
      ['厚度', '0.5mm / 0.6mm'],
      ['板幅', '1220×2440mm'],
      ['钢板选项', ' / 0.6mm'],
    ]);
  });

  it.each([
    [true, true, ['材质与样品规格', '正式云端上架状态', 'a', 'b', 'c']],
    [false, true, ['材质与样品规格', 'a', 'b', 'c', 'd']],
    [false, false, ['Material and sample details', 'a', 'b', 'c', 'd']],
  ])('names at most five points to confirm (local %s, zh %s)', (local, zh, points) => {
    expect(reviewPoints(surface.needsReview, local, zh)).toEqual(points);
  });

  it('leaves the cloud status out on other servers, even when it is the only point', () => {
    expect(reviewPoints(['正式云端上架状态'], false, true)).toEqual([]);
  });

  it.each([
    ['a.PNG', 'image/png'],
    ['a.webp', 'image/webp'],
    ['a.gif', 'image/gif'],
    ['a.JPEG', 'image/jpeg'],
    ['a.jpg', 'image/jpeg'],
    ['a.tif', undefined],
    ['png', undefined],
  ])('shows %s as %s', (name, type) => expect(pictureType(name)).toBe(type));
});

function renderDialog(props: Partial<Parameters<typeof MaterialDetailDialog>[0]> = {}) {
  const handlers = { onClose: vi.fn(), onAdded: vi.fn(), onAuthFail: vi.fn(() => false) };
  render(<MaterialDetailDialog surface={surface} {...handlers} {...props} />);
  return handlers;
}

const action = (name: string) => screen.getByRole('button', { name });

describe('detail actions', () => {
  it('adds the pattern to the cart whole, and a pattern already there posts the cart unchanged', async () => {
    const posted: unknown[] = [];
    let lines: unknown[] = [{ productId: 'x', sampleSize: 'A3', quantity: 2, note: 'kept' }];
    serve({
      'GET /sample-carts/current': () => ({ body: { item: { items: lines } } }),
      'POST /sample-carts': (init) => {
        posted.push(JSON.parse(init.body as string));
        return {};
      },
    });
    const { onAdded } = renderDialog();
    fireEvent.click(action('加入购物车'));
    await settle();
    expect(posted[0]).toEqual({
      productIds: ['x', 'm-1'],
      items: [
        { productId: 'x', sampleSize: 'A3', quantity: 2, note: 'kept' },
        { productId: 'm-1', sampleSize: 'A4', quantity: 1 },
      ],
    });
    expect(onAdded).toHaveBeenCalledWith(2);
    expect(screen.getByRole('status')).toHaveTextContent('已加入购物车');
    lines = (posted[0] as { items: unknown[] }).items;
    fireEvent.click(action('加入购物车'));
    await settle();
    expect(posted[1]).toEqual(posted[0]);
  });

  it('runs one action at a time and disables all three meanwhile', async () => {
    let release: () => void = () => undefined;
    const calls = serve({
      'PUT /me/favorites/m-1': () => ({ hold: new Promise((resolve) => (release = resolve)) }),
    });
    renderDialog();
    fireEvent.click(action('收藏'));
    for (const name of ['收藏', '加入购物车', '咨询客服']) expect(action(name)).toBeDisabled();
    fireEvent.click(action('加入购物车'));
    await act(() => {
      release();
    });
    await settle();
    expect(calls.filter((call) => !call.startsWith('GET /media'))).toEqual([
      'PUT /me/favorites/m-1',
    ]);
    expect(screen.getByRole('status')).toHaveTextContent('已收藏');
  });

  it('asks the advisor in a new conversation when there is none', async () => {
    const bodies: unknown[] = [];
    const calls = serve({
      'GET /conversations?limit=1&status=all': () => ({ body: { items: [] } }),
      'POST /conversations?response=summary': (init) => {
        bodies.push(JSON.parse(init.body as string));
        return { body: { item: { id: 'c-9' } } };
      },
      'POST /conversations/c-9/messages?response=summary': (init) => {
        bodies.push(JSON.parse(init.body as string));
        return {};
      },
    });
    renderDialog();
    fireEvent.click(action('咨询客服'));
    await settle();
    expect(calls).toContain('POST /conversations/c-9/messages?response=summary');
    expect(bodies[0]).toEqual({ title: '花色咨询' });
    expect(bodies[1]).toMatchObject({
      text: '我想了解「烟熏木纹」（TV-101）的规格、能否寄样和价格区间。',
      card: { type: 'surface', id: 'm-1', title: '烟熏木纹' },
      clientMessageId: expect.stringMatching(/^ask-\d+$/) as unknown,
    });
  });

  it('disables every action and download after a 403, until the account changes', async () => {
    serve({ 'PUT /me/favorites/m-1': () => ({ status: 403, body: { message: '无权' } }) });
    renderDialog({
      surface: {
        ...surface,
        originals: [
          {
            url: `/api/v1/catalog/materials/material-${'0'.repeat(24)}/assets/original/0`,
            sha256: 'a'.repeat(64),
            bytes: 10,
            name: 'a.png',
          },
        ],
      },
    });
    fireEvent.click(action('收藏'));
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent('收藏失败');
    for (const name of ['收藏', '加入购物车', '咨询客服', '下载原文件']) {
      expect(action(name)).toBeDisabled();
    }
    await act(() => {
      setSessionToken('token-2');
    });
    await settle();
    expect(action('收藏')).toBeEnabled();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('sends a guest to sign-in instead of acting', () => {
    const calls = serve({});
    const onRequireLogin = vi.fn(() => false);
    renderDialog({ onRequireLogin });
    fireEvent.click(action('收藏'));
    expect(onRequireLogin).toHaveBeenCalled();
    expect(calls.filter((call) => !call.startsWith('GET /media'))).toEqual([]);
  });

  it('comes back from the enlarged view with the focus on the enlarge button', () => {
    serve({});
    renderDialog();
    const enlarge = action('放大查看花色');
    expect(enlarge).toHaveFocus();
    fireEvent.click(enlarge);
    expect(action('关闭预览 ×')).toHaveFocus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(action('放大查看花色')).toHaveFocus();
  });
});

describe('similar patterns in the same dialog', () => {
  // Stands in for the visual search: one button per pattern it would find.
  const finder = ({ id, onOpen }: SimilarPatternsHost) => (
    <button type="button" onClick={() => onOpen('m-2')}>
      like {id}
    </button>
  );
  const heading = () => screen.getByRole('heading', { level: 2 }).firstChild?.textContent;

  function renderWithFinder() {
    const onClose = vi.fn();
    render(
      <SimilarPatternsSlot.Provider value={finder}>
        <MaterialDetailDialog
          surface={surface}
          onClose={onClose}
          onAdded={vi.fn()}
          onAuthFail={() => false}
        />
      </SimilarPatternsSlot.Provider>,
    );
    return onClose;
  }

  it('opens a found pattern in place and steps back to the first, by button and by Escape', async () => {
    serve({
      'GET /catalog/library/m-2': () => ({
        body: { item: { ...surface, id: 'm-2', code: 'TV-102', name: { zh: '浅橡木纹' } } },
      }),
    });
    const onClose = renderWithFinder();
    fireEvent.click(action('like m-1'));
    await settle();
    expect(heading()).toBe('浅橡木纹');
    expect(action('放大查看花色')).toHaveFocus();
    expect(action('like m-2')).toBeInTheDocument();

    fireEvent.click(action('返回上一个花色'));
    expect(heading()).toBe('烟熏木纹');
    expect(screen.queryByRole('button', { name: '返回上一个花色' })).toBeNull();

    fireEvent.click(action('like m-1'));
    await settle();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(heading()).toBe('烟熏木纹');
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });

  it('stays on the pattern and says so when the found one cannot be read', async () => {
    serve({ 'GET /catalog/library/m-2': () => ({ status: 404, body: { message: '不存在' } }) });
    renderWithFinder();
    fireEvent.click(action('like m-1'));
    await settle();
    expect(heading()).toBe('烟熏木纹');
    expect(screen.getByRole('status')).toHaveTextContent('花色详情暂不可读，请刷新目录重试。');
  });
});

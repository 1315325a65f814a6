import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getServerBase } from '../core';
import { probeRecognitionStatus, startRecognitionSearch } from './recognitionRequests';
import { normalizeResult, thumbnailPath, type RecognitionResult } from './recognitionResult';
import { SimilarPatterns } from './SimilarPatterns';
import { similarPatterns } from './similarPatterns';

vi.mock('./recognitionRequests', async (actual) => ({
  ...(await actual<typeof import('./recognitionRequests')>()),
  probeRecognitionStatus: vi.fn(),
  startRecognitionSearch: vi.fn(),
}));

const ref = (id: string) => ({
  id,
  code: `TV-${id}`,
  series: '木纹',
  thumbnail: thumbnailPath(id),
});
const candidate = (id: string, variants: string[] = []) => ({
  ...ref(id),
  similarity: 80,
  variants: variants.map(ref),
});
const result = (...regions: ReturnType<typeof candidate>[][]): RecognitionResult =>
  normalizeResult({ regions: regions.map((candidates) => ({ bbox: [0, 0, 1, 1], candidates })) });
const ids = (found: { id: string }[]) => found.map((entry) => entry.id);

describe('the similar patterns of a search answer', () => {
  it.each([
    ['itself dropped', result([candidate('self'), candidate('a'), candidate('b')]), ['a', 'b']],
    [
      'its group dropped when another record of it leads',
      result([candidate('twin', ['twin', 'self']), candidate('a')]),
      ['a'],
    ],
    [
      'its variants dropped where they stand alone',
      result([candidate('self', ['self', 'edge']), candidate('edge'), candidate('a')]),
      ['a'],
    ],
    [
      'five kept, in order, once each, over regions',
      result(
        [candidate('a'), candidate('b'), candidate('c'), candidate('d')],
        [candidate('b'), candidate('e'), candidate('f')],
      ),
      ['a', 'b', 'c', 'd', 'e'],
    ],
    ['none when only its own group came back', result([candidate('self', ['x'])]), []],
  ])('%s', (_, answer, expected) => expect(ids(similarPatterns(answer, 'self'))).toEqual(expected));
});

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 6; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

const probe = vi.mocked(probeRecognitionStatus);
const search = vi.mocked(startRecognitionSearch);
const status = (available: boolean) => ({
  enabled: true,
  available,
  maxBytes: 6_291_456,
  maxRegions: 6,
  catalogUpdatePending: false,
});
const picture = thumbnailPath('self');

function servePicture(answer: () => Response | Promise<Response>) {
  const fetch = vi.fn((url: string) => (void url, Promise.resolve(answer())));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

function show(zh = true) {
  const onOpen = vi.fn();
  render(<SimilarPatterns id="self" picture={picture} zh={zh} onOpen={onOpen} />);
  return onOpen;
}

describe('similar patterns in a detail', () => {
  beforeEach(() => {
    vi.clearAllMocks();
    probe.mockResolvedValue(status(true));
  });
  afterEach(() => {
    clearSession();
    vi.unstubAllGlobals();
  });

  it.each([
    ['the service says it is unavailable', () => probe.mockResolvedValue(status(false))],
    [
      'the probe fails',
      () => probe.mockImplementation(() => Promise.reject(new Error('STATUS_UNAVAILABLE'))),
    ],
  ])('is hidden while %s', async (_, arrange) => {
    arrange();
    show();
    await settle();
    expect(screen.queryByRole('button', { name: '相似花色' })).toBeNull();
  });

  it('searches the whole preview picture as a guest and opens a found pattern', async () => {
    const fetch = servePicture(
      () =>
        new Response(new Uint8Array([0xff, 0xd8, 0xff]), {
          headers: { 'content-type': 'image/jpeg' },
        }),
    );
    search.mockReturnValue({
      promise: Promise.resolve(result([candidate('self'), candidate('oak'), candidate('ash')])),
      cancel: vi.fn(),
    });
    const onOpen = show(false);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Similar patterns' }));
    await settle();

    expect(fetch.mock.calls[0]?.[0]).toBe(new URL(getServerBase()).origin + picture);
    expect(search.mock.calls[0]?.[0]).toEqual({
      mime: 'image/jpeg',
      dataBase64: '/9j/',
      mode: 'whole',
    });
    const tiles = screen.getAllByRole('listitem').map((tile) => tile.textContent);
    expect(tiles).toEqual([
      expect.stringMatching(/TV-oak木纹Similarity 80\.0$/),
      expect.stringMatching(/TV-ash木纹Similarity 80\.0$/),
    ]);
    fireEvent.click(screen.getByRole('button', { name: /TV-ash/ }));
    expect(onOpen).toHaveBeenCalledWith('ash');
  });

  it.each([
    [
      'the picture cannot be fetched',
      () => Promise.reject(new TypeError('offline')),
      undefined,
      '网络异常，所选图片已保留，可重试。',
    ],
    [
      'the server refuses the picture',
      () => new Response('', { status: 404 }),
      undefined,
      '识别未完成，请重试或更换图片。',
    ],
    [
      'the search is rate-limited',
      () => new Response('x', { headers: { 'content-type': 'image/png' } }),
      'RATE_LIMIT',
      '请求过于频繁，请稍后重试。',
    ],
  ])('tells when %s', async (_, pictureAnswer, searchFailure, text) => {
    servePicture(pictureAnswer);
    search.mockImplementation(() => ({
      promise: Promise.reject(new Error(searchFailure)),
      cancel: vi.fn(),
    }));
    show();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '相似花色' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(text);
  });

  it("starts idle for the next pattern shown, cancels the last one's search and probes once", async () => {
    servePicture(() => new Response('x', { headers: { 'content-type': 'image/webp' } }));
    const cancel = vi.fn();
    search.mockReturnValue({ promise: new Promise(() => undefined), cancel });
    const view = render(<SimilarPatterns id="self" picture={picture} zh onOpen={vi.fn()} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '相似花色' }));
    await settle();
    view.rerender(<SimilarPatterns id="oak" picture={thumbnailPath('oak')} zh onOpen={vi.fn()} />);
    await settle();
    expect(cancel).toHaveBeenCalled();
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: '相似花色' })).toBeEnabled();
    expect(probe).toHaveBeenCalledTimes(1);
  });

  it('says so when nothing but its own group came back, and cancels a search left running', async () => {
    servePicture(() => new Response('x', { headers: { 'content-type': 'image/webp' } }));
    search.mockReturnValueOnce({
      promise: Promise.resolve(result([candidate('self')])),
      cancel: vi.fn(),
    });
    const view = render(<SimilarPatterns id="self" picture={picture} zh onOpen={vi.fn()} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '相似花色' }));
    await settle();
    expect(screen.getByRole('status').textContent).toBe('暂无其他相似花色。');

    const cancel = vi.fn();
    search.mockReturnValueOnce({ promise: new Promise(() => undefined), cancel });
    fireEvent.click(screen.getByRole('button', { name: '相似花色' }));
    await settle();
    expect(screen.getByRole('status').textContent).toBe('正在查找相似花色…');
    view.unmount();
    expect(cancel).toHaveBeenCalled();
  });
});

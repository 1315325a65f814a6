import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, sessionExpiredEvent, setSessionToken } from '../core';
import { boxFromPoints, normalizeBox } from './regionBox';
import { normalizeResult, readStatus, thumbnailPath } from './recognitionResult';
import { recognitionMessage, startRecognitionSearch } from './recognitionRequests';

const ref = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  code: `TV-${id}`,
  series: '纯色',
  thumbnail: thumbnailPath(id),
  similarity: 80,
  ...extra,
});

const answer = (candidates: unknown[], extra: Record<string, unknown> = {}) => ({
  regions: [{ bbox: [0, 0, 1, 1], candidates }],
  ...extra,
});

function failureOf(run: () => unknown): string {
  try {
    run();
  } catch (failure) {
    return (failure as Error).message;
  }
  return 'accepted';
}

describe('status', () => {
  it.each([
    [{ available: true }, undefined],
    [{ enabled: true, available: 'yes' }, undefined],
    [{ enabled: true, available: true, maxRegions: 2.7 }, { maxRegions: 2 }],
    [{ enabled: true, available: true, maxRegions: 0.5 }, { maxRegions: 6 }],
    [{ enabled: true, available: true, maxRegions: 40 }, { maxRegions: 6 }],
    [{ enabled: true, available: true, maxBytes: 10_000_000 }, { maxBytes: 6_291_456 }],
    [{ enabled: true, available: true, maxBytes: -1 }, { maxBytes: 6_291_456 }],
    [{ enabled: true, available: false, indexedCount: 12.9 }, { indexedCount: 12 }],
    [
      { enabled: true, available: false, catalogUpdatePending: 'true' },
      { catalogUpdatePending: false },
    ],
  ])('reads %j', (wire, expected) => {
    const status = readStatus(wire);
    if (expected === undefined) expect(status).toBeUndefined();
    else expect(status).toMatchObject(expected);
  });
});

describe('result normalisation', () => {
  it('keeps the first five candidates; a broken sixth does not matter', () => {
    const nine = Array.from({ length: 9 }, (_, i) => ref(`m${i}`));
    nine[5] = ref('m5', { thumbnail: 'https://elsewhere.example/x.jpg' });
    const result = normalizeResult(answer(nine));
    expect(result.regions[0].candidates.map((c) => c.id)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4']);
    expect(result.regions[0].id).toBe('region-1');
  });

  it.each([
    ['a broken second candidate', answer([ref('a'), ref('b', { code: '' })])],
    ['an absolute thumbnail', answer([ref('a', { thumbnail: `https://x${thumbnailPath('a')}` })])],
    [
      'a preview other than 0',
      answer([ref('a', { thumbnail: thumbnailPath('a').replace(/0$/, '1') })]),
    ],
    ['the same id twice in a region', answer([ref('a'), ref('a')])],
    ['a similarity above 100', answer([ref('a', { similarity: 100.5 })])],
    ['an id that breaks the pattern', answer([ref('_a')])],
    ['a broken variant', answer([ref('a', { variants: [ref('b', { series: '' })] })])],
    ['a bbox past the edge', { regions: [{ bbox: [0.5, 0, 0.6, 1], candidates: [] }] }],
    ['a bbox of three numbers', { regions: [{ bbox: [0, 0, 1], candidates: [] }] }],
    [
      'seven regions',
      { regions: Array.from({ length: 7 }, () => ({ bbox: [0, 0, 1, 1], candidates: [] })) },
    ],
    ['regions that are no list', { regions: {} }],
    ['a list', [answer([])]],
  ])('rejects the whole answer for %s', (_, wire) => {
    expect(failureOf(() => normalizeResult(wire))).toBe('INVALID_RESULT');
  });

  it('accepts the same id in two regions, the edge tolerance and de-duplicated variants', () => {
    const result = normalizeResult({
      regions: [
        {
          bbox: [0.5, 0, 0.5000005, 1],
          candidates: [ref('a', { variants: [ref('b'), ref('b'), ref('a')] })],
        },
        { bbox: [0, 0, 0.5, 0.5], candidates: [ref('a')] },
      ],
      elapsedMs: -5,
    });
    expect(result.regions.map((r) => r.candidates[0].id)).toEqual(['a', 'a']);
    expect(result.regions[0].candidates[0].variants.map((v) => v.id)).toEqual(['b', 'a']);
    expect(result.elapsedMs).toBe(0);
    expect(normalizeResult({ regions: [], elapsedMs: 7_200_000 }).elapsedMs).toBe(3_600_000);
  });
});

describe('frames', () => {
  it.each([
    [{ x: 0.25, y: 0.25, width: 0.5, height: 0.5 }, true],
    [{ x: 0.6, y: 0, width: 0.5, height: 0.5 }, false],
    [{ x: 0, y: 0, width: 0.01, height: 0.5 }, false],
    [{ x: 0, y: 0, width: Number.NaN, height: 0.5 }, false],
    [{ x: 0, y: 0, width: '0.5', height: 0.5 }, false],
  ])('normalizeBox %j valid: %s', (box, valid) => {
    expect(normalizeBox(box) !== undefined).toBe(valid);
  });

  it('draws a box from two points in any direction, clamped to the photo', () => {
    expect(boxFromPoints({ x: 0.8, y: 1.4 }, { x: -0.2, y: 0.5 })).toEqual({
      x: 0,
      y: 0.5,
      width: 0.8,
      height: 0.5,
    });
    expect(boxFromPoints({ x: 0.5, y: 0.5 }, { x: 0.51, y: 0.9 })).toBeUndefined();
  });
});

// The upload transport: the test decides what happens to each request.
class FakeRequest {
  static last: FakeRequest | undefined;
  static bodies: (string | Blob)[] = [];
  status = 0;
  responseText = '';
  timeout = 0;
  private listeners: Record<string, (() => void)[]> = {};
  upload = {
    addEventListener: (name: string, l: (e: ProgressEvent) => void) => this.on(`u:${name}`, l),
  };
  open() {}
  setRequestHeader() {}
  addEventListener(name: string, listener: () => void) {
    this.on(name, listener);
  }
  send(body: string | Blob) {
    FakeRequest.bodies.push(body);
    FakeRequest.last = this;
  }
  abort() {
    this.emit('abort');
  }
  on(name: string, listener: (e: ProgressEvent) => void) {
    (this.listeners[name] ??= []).push(listener as () => void);
  }
  emit(name: string, event: Partial<ProgressEvent> = {}) {
    for (const listener of this.listeners[name] ?? []) (listener as (e: unknown) => void)(event);
  }
  answer(status: number, text: string) {
    this.status = status;
    this.responseText = text;
    this.emit('load');
  }
}

const photo = { mime: 'image/jpeg', dataBase64: 'AAAA' };

async function code(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
    return 'resolved';
  } catch (failure) {
    return (failure as Error).message;
  }
}

describe('search', () => {
  beforeEach(() => {
    FakeRequest.bodies = [];
    FakeRequest.last = undefined;
    vi.stubGlobal('XMLHttpRequest', FakeRequest);
  });
  afterEach(() => {
    clearSession();
    vi.unstubAllGlobals();
  });

  it.each([
    [
      'seven frames',
      { ...photo, mode: 'manual', regions: Array(7).fill({ x: 0, y: 0, width: 0.5, height: 0.5 }) },
    ],
    [
      'a frame 0.01 wide',
      { ...photo, mode: 'manual', regions: [{ x: 0, y: 0, width: 0.01, height: 0.5 }] },
    ],
    ['no frame in manual mode', { ...photo, mode: 'manual', regions: [] }],
    ['a GIF', { ...photo, mime: 'image/gif', mode: 'auto' }],
  ] as const)('refuses %s before sending anything', async (_, input) => {
    expect(await code(startRecognitionSearch(input, () => undefined).promise)).toBe(
      'INVALID_INPUT',
    );
    expect(FakeRequest.bodies).toEqual([]);
  });

  it('sends no frames outside manual mode, and reads the answer', async () => {
    const search = startRecognitionSearch(
      { ...photo, mode: 'whole', regions: [{ x: 0, y: 0, width: 0.5, height: 0.5 }] },
      () => undefined,
    );
    await Promise.resolve();
    // The members in the order the server documents them.
    expect(await (FakeRequest.bodies[0] as Blob).text()).toBe(
      JSON.stringify({ mime: photo.mime, dataBase64: photo.dataBase64, mode: 'whole' }),
    );
    FakeRequest.last!.answer(200, JSON.stringify(answer([ref('a')])));
    expect((await search.promise).regions[0].candidates[0].id).toBe('a');
  });

  it.each([
    [2_097_152, 'resolved'],
    [2_097_153, 'INVALID_RESULT'],
  ])('parses an answer of %d characters: %s', async (length, expected) => {
    const search = startRecognitionSearch({ ...photo, mode: 'auto' }, () => undefined);
    await Promise.resolve();
    const body = JSON.stringify({ regions: [] });
    FakeRequest.last!.answer(200, body + ' '.repeat(length - body.length));
    expect(await code(search.promise)).toBe(expected);
  });

  it('raises no expiry for a 401 to a search sent without a token', async () => {
    const expired = vi.fn();
    window.addEventListener(sessionExpiredEvent, expired);
    const search = startRecognitionSearch({ ...photo, mode: 'auto' }, () => undefined);
    await Promise.resolve();
    FakeRequest.last!.answer(401, '{}');
    expect(await code(search.promise)).toBe('AUTH_REQUIRED');
    expect(expired).not.toHaveBeenCalled();
    setSessionToken('token-1');
    const signedIn = startRecognitionSearch({ ...photo, mode: 'auto' }, () => undefined);
    await Promise.resolve();
    FakeRequest.last!.answer(401, '{}');
    expect(await code(signedIn.promise)).toBe('AUTH_REQUIRED');
    expect(expired).toHaveBeenCalledTimes(1);
    window.removeEventListener(sessionExpiredEvent, expired);
  });

  it('ends a search cancelled during the upload with CANCELLED and no more progress', async () => {
    const progress: number[] = [];
    const search = startRecognitionSearch({ ...photo, mode: 'auto' }, (p) => progress.push(p));
    await Promise.resolve();
    const request = FakeRequest.last!;
    request.emit('u:progress', { lengthComputable: true, loaded: 1, total: 4 });
    search.cancel();
    request.emit('u:progress', { lengthComputable: true, loaded: 4, total: 4 });
    expect(await code(search.promise)).toBe('CANCELLED');
    expect(progress).toEqual([25]);
  });

  it.each([
    [413, 'TOO_LARGE'],
    [429, 'RATE_LIMIT'],
    [503, 'UNAVAILABLE'],
    [504, 'TIMEOUT'],
    [500, 'SEARCH_FAILED'],
  ])('fails a %d with %s', async (status, expected) => {
    const search = startRecognitionSearch({ ...photo, mode: 'auto' }, () => undefined);
    await Promise.resolve();
    FakeRequest.last!.answer(status, '{}');
    expect(await code(search.promise)).toBe(expected);
  });

  it('words failures, the unavailable one by the kind of server', () => {
    expect(recognitionMessage(new Error('TOO_LARGE'), true)).toBe(
      '图片超过允许大小，请选择小于 6 MiB 的图片。',
    );
    expect(recognitionMessage(new Error('UNAVAILABLE'), false)).toBe(
      'Recognition is temporarily unavailable. Please retry later.',
    );
    expect(recognitionMessage(new Error('CANCELLED'), true)).toBe('识别未完成，请重试或更换图片。');
  });
});

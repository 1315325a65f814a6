import { act, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dialogFailureText, type DialogFailure } from './dialogFailures';
import type { RecognitionResult, RecognitionStatus } from './recognitionResult';
import { useRecognitionSearch, type SearchOptions } from './useRecognitionSearch';

const requests = vi.hoisted(() => ({
  probe: vi.fn<(signal: AbortSignal) => Promise<unknown>>(),
  start: vi.fn(),
}));
vi.mock('./recognitionRequests', async (original) => ({
  ...(await original<typeof import('./recognitionRequests')>()),
  probeRecognitionStatus: requests.probe,
  startRecognitionSearch: requests.start,
}));

const status: RecognitionStatus = {
  enabled: true,
  available: true,
  maxBytes: 6_291_456,
  maxRegions: 3,
  catalogUpdatePending: false,
};
const found: RecognitionResult = { regions: [], elapsedMs: 84 };
const input = { mime: 'image/jpeg', dataBase64: 'AAAA', mode: 'whole' as const };

// A search the test settles, with the progress callback it was given.
function searchHandle() {
  let answer!: (result: RecognitionResult) => void;
  let refuse!: (failure: Error) => void;
  const promise = new Promise<RecognitionResult>((resolve, reject) => {
    answer = resolve;
    refuse = reject;
  });
  const cancel = vi.fn(() => refuse(new Error('CANCELLED')));
  requests.start.mockImplementationOnce(() => ({ promise, cancel }));
  return {
    cancel,
    answer: async (result: RecognitionResult) => {
      answer(result);
      await settle();
    },
    refuse: async (code: string) => {
      refuse(new Error(code));
      await settle();
    },
    progress: (percent: number) =>
      act(() => (requests.start.mock.lastCall![1] as (n: number) => void)(percent)),
  };
}

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 4; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

async function search(options: Partial<SearchOptions> = {}) {
  const setError = vi.fn();
  const hook = renderHook(() =>
    useRecognitionSearch({ alive: () => true, guest: false, setError, ...options }),
  );
  await settle();
  return { hook, setError, current: () => hook.result.current };
}

beforeEach(() => {
  requests.probe.mockResolvedValue(status);
});

afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe('readiness', () => {
  it('probes on opening and again on retry; a failed probe leaves no status', async () => {
    const { current } = await search();
    expect(current().status).toEqual(status);
    expect(current().probing).toBe(false);
    requests.probe.mockRejectedValueOnce(new Error('STATUS_UNAVAILABLE'));
    await act(() => current().retryProbe());
    expect(current().probing).toBe(true);
    expect(current().status).toBeUndefined();
    await settle();
    expect(current().probing).toBe(false);
    expect(current().status).toBeUndefined();
    expect(requests.probe).toHaveBeenCalledTimes(2);
  });

  it('gives up a probe after 8 seconds', async () => {
    vi.useFakeTimers();
    requests.probe.mockImplementationOnce(
      (signal) => new Promise((_, reject) => signal.addEventListener('abort', reject)),
    );
    const { result } = renderHook(() =>
      useRecognitionSearch({ alive: () => true, guest: false, setError: vi.fn() }),
    );
    await act(async () => {
      await vi.advanceTimersByTimeAsync(7_999);
    });
    expect(result.current.probing).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(result.current.probing).toBe(false);
    expect(result.current.status).toBeUndefined();
  });
});

describe('a search', () => {
  it('reports upload progress and ends in its result', async () => {
    const handle = searchHandle();
    const { current } = await search();
    await act(() => current().start(input));
    expect(requests.start).toHaveBeenCalledWith(input, expect.any(Function));
    expect(current().searching).toBe(true);
    await handle.progress(40);
    expect(current().upload).toBe(40);
    await handle.answer(found);
    expect(current().result).toEqual(found);
    expect(current().searching).toBe(false);
    expect(current().running()).toBe(false);
  });

  it('starts no second search while one runs', async () => {
    searchHandle();
    const { current } = await search();
    await act(() => current().start(input));
    await act(() => current().start(input));
    expect(requests.start).toHaveBeenCalledTimes(1);
  });

  it('once stopped, cancels and ignores a late answer and late progress', async () => {
    const handle = searchHandle();
    const { current, setError } = await search();
    await act(() => current().start(input));
    await act(() => current().stop());
    expect(handle.cancel).toHaveBeenCalled();
    await handle.progress(90);
    await handle.answer(found);
    expect(current()).toMatchObject({ searching: false, upload: 0, result: undefined });
    expect(setError).not.toHaveBeenCalled();
  });

  it('is cancelled when the dialog closes', async () => {
    const handle = searchHandle();
    const { hook, current, setError } = await search();
    await act(() => current().start(input));
    hook.unmount();
    expect(handle.cancel).toHaveBeenCalled();
    await settle();
    expect(setError).not.toHaveBeenCalled();
  });

  it('applies nothing once the session it opened under has ended', async () => {
    const handle = searchHandle();
    let alive = true;
    const { current, setError } = await search({ alive: () => alive });
    await act(() => current().start(input));
    alive = false;
    await handle.refuse('NETWORK');
    expect(setError).not.toHaveBeenCalled();
  });

  it.each([
    ['AUTH_REQUIRED', true, 'GUEST_REFUSED'],
    ['AUTH_REQUIRED', false, 'AUTH_REQUIRED'],
    ['NETWORK', true, 'NETWORK'],
    ['TIMEOUT', false, 'TIMEOUT'],
  ])('fails with %s (guest: %s) as %s, and may start again', async (code, guest, failure) => {
    const handle = searchHandle();
    const { current, setError } = await search({ guest });
    await act(() => current().start(input));
    await handle.refuse(code);
    expect(setError).toHaveBeenCalledWith(failure);
    expect(current().searching).toBe(false);
    searchHandle();
    await act(() => current().start(input));
    expect(requests.start).toHaveBeenCalledTimes(2);
  });
});

describe('failure texts', () => {
  it.each<[DialogFailure, boolean, string]>([
    ['GUEST_REFUSED', true, '当前识别服务未允许游客访问，请检查服务器连接后重试。'],
    ['AUTH_REQUIRED', true, '请重新登录后使用智能搜索。'],
    ['NETWORK', false, 'Network error. Your selected photo is retained; retry.'],
    ['SEARCH_FAILED', false, 'Search did not complete. Retry or choose another image.'],
    ['UNSUPPORTED_TYPE', false, 'Choose a JPG, PNG or WEBP image.'],
    ['TOO_LARGE', true, '图片超过允许大小，请选择小于 6 MiB 的图片。'],
    ['READ_FAILED', true, '图片读取失败，请重试。'],
    ['CAMERA_NOT_READY', false, 'Camera is not ready. Retry shortly.'],
    ['DETAIL_FAILED', true, '花色详情暂时无法打开，请刷新目录重试。'],
  ])('%s (zh: %s) reads %s', (failure, zh, text) => {
    expect(dialogFailureText(failure, zh)).toBe(text);
  });
});

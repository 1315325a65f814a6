import { renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePollingLoop } from './pollingLoop';

let visibility: DocumentVisibilityState = 'visible';

function showDocument(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
}

// A task whose runs last `durationMs` and record when they started.
function timedTask(durationMs: number) {
  const starts: number[] = [];
  const task = vi.fn(() => {
    starts.push(Date.now());
    return new Promise((done) => setTimeout(done, durationMs));
  });
  return { task, starts };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('usePollingLoop', () => {
  it('counts the interval from the end of each run, so a slow task never overlaps itself', async () => {
    const { task, starts } = timedTask(10_000);
    renderHook(() => usePollingLoop(task, 6000));
    await vi.advanceTimersByTimeAsync(40_000);
    expect(starts).toEqual([0, 16_000, 32_000]);
  });

  it('skips runs while the document is hidden and runs at once when it shows again', async () => {
    const { task, starts } = timedTask(0);
    renderHook(() => usePollingLoop(task, 6000));
    await vi.advanceTimersByTimeAsync(1000);
    showDocument('hidden');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(starts).toEqual([0]);
    showDocument('visible');
    await vi.advanceTimersByTimeAsync(0);
    expect(starts).toEqual([0, 21_000]);
  });

  it('runs now on demand, but not while a run is still going', async () => {
    const { task, starts } = timedTask(2000);
    const { result } = renderHook(() => usePollingLoop(task, 6000));
    await vi.advanceTimersByTimeAsync(1000);
    result.current();
    expect(starts).toEqual([0]);
    await vi.advanceTimersByTimeAsync(2000);
    result.current();
    expect(starts).toEqual([0, 3000]);
  });

  it('keeps going after a failing run', async () => {
    const task = vi.fn(() => Promise.reject(new Error('offline')));
    renderHook(() => usePollingLoop(task, 6000));
    await vi.advanceTimersByTimeAsync(12_000);
    expect(task).toHaveBeenCalledTimes(3);
  });

  it('calls the latest task the owner gave', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ task }) => usePollingLoop(task, 6000), {
      initialProps: { task: first },
    });
    rerender({ task: second });
    await vi.advanceTimersByTimeAsync(6000);
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      'disabled',
      (view: { rerender: (props: { enabled: boolean }) => void }) =>
        view.rerender({ enabled: false }),
    ],
    ['removed', (view: { unmount: () => void }) => view.unmount()],
  ])('stops when %s; a run in progress finishes but schedules nothing', async (_, stop) => {
    const { task, starts } = timedTask(2000);
    const view = renderHook(({ enabled }) => usePollingLoop(task, 6000, enabled), {
      initialProps: { enabled: true },
    });
    await vi.advanceTimersByTimeAsync(1000);
    stop(view);
    showDocument('visible');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(starts).toEqual([0]);
  });

  it('does nothing while disabled from the start', async () => {
    const task = vi.fn();
    renderHook(() => usePollingLoop(task, 6000, false));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(task).not.toHaveBeenCalled();
  });
});

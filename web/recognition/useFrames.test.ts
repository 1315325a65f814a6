import { act, renderHook } from '@testing-library/preact';
import type { TargetedPointerEvent } from 'preact';
import { describe, expect, it, vi } from 'vitest';
import { useFrames, type FramesOptions } from './useFrames';

// The surface: 200 x 100 pixels at (100, 50).
const surface = {
  getBoundingClientRect: () => ({ left: 100, top: 50, width: 200, height: 100 }),
  setPointerCapture: vi.fn(),
  hasPointerCapture: () => true,
  releasePointerCapture: vi.fn(),
};

function pointer(clientX: number, clientY: number, pointerId = 1, button = 0) {
  return {
    clientX,
    clientY,
    pointerId,
    button,
    currentTarget: surface,
    preventDefault: vi.fn(),
  } as unknown as TargetedPointerEvent<HTMLElement>;
}

function frames(options: Partial<FramesOptions> = {}) {
  const onChange = vi.fn();
  const setError = vi.fn();
  const hook = renderHook(() =>
    useFrames({ limit: 6, enabled: true, onChange, setError, ...options }),
  );
  const drag = (from: [number, number], to: [number, number], upId = 1) =>
    act(() => {
      const handlers = hook.result.current.surfaceHandlers;
      handlers.onPointerDown(pointer(...from));
      hook.result.current.surfaceHandlers.onPointerMove(pointer(...to));
      hook.result.current.surfaceHandlers.onPointerUp(pointer(to[0], to[1], upId));
    });
  const type = (fields: string[]) =>
    act(() => {
      fields.forEach((value, index) => hook.result.current.setTyped(index, value));
    });
  return { hook, onChange, setError, drag, type, current: () => hook.result.current };
}

describe('drawn frames', () => {
  it('are fractions of the surface, clamped to its edges when the drag leaves it', async () => {
    const { drag, current, onChange } = frames();
    await drag([150, 75], [400, 300]);
    expect(current().frames).toEqual([{ x: 0.25, y: 0.25, width: 0.75, height: 0.75 }]);
    expect(current().pending).toBeUndefined();
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('shows the dragged frame as pending until the release', async () => {
    const { hook, current } = frames();
    await act(() => current().surfaceHandlers.onPointerDown(pointer(100, 50)));
    await act(() => current().surfaceHandlers.onPointerMove(pointer(200, 100)));
    expect(hook.result.current.pending).toEqual({ x: 0, y: 0, width: 0.5, height: 0.5 });
    await act(() => current().surfaceHandlers.onPointerCancel(pointer(200, 100)));
    expect(current().pending).toBeUndefined();
    expect(current().frames).toEqual([]);
  });

  it.each([
    ['a drag under 2 % of the width', [100, 50], [103, 100], 1],
    ['a release of another pointer', [100, 50], [200, 100], 2],
  ] as const)('adds nothing for %s', async (_, from, to, upId) => {
    const { drag, current, onChange } = frames();
    await drag([...from], [...to], upId);
    expect(current().frames).toEqual([]);
    expect(current().pending).toBeUndefined();
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    ['at the limit', { limit: 1 }, 1],
    ['while drawing is not enabled', { enabled: false }, 0],
  ])('starts no frame %s', async (_, options, kept) => {
    const { drag, current } = frames(options);
    if (kept) await drag([100, 50], [200, 100]);
    await drag([200, 100], [300, 150]);
    expect(current().frames).toHaveLength(kept);
    expect(current().drawing).toBe(false);
  });

  it('ignores a press of another button than the primary one', async () => {
    const { current } = frames();
    await act(() => current().surfaceHandlers.onPointerDown(pointer(100, 50, 1, 2)));
    await act(() => current().surfaceHandlers.onPointerMove(pointer(200, 100)));
    expect(current().pending).toBeUndefined();
  });
});

describe('typed frames', () => {
  it.each([
    [['60', '0', '50', '50'], undefined],
    [['', '25', '50', '50'], undefined],
    [['0', '0', '1', '50'], undefined],
    [['50', '50', '50', '50'], { x: 0.5, y: 0.5, width: 0.5, height: 0.5 }],
  ])('%j gives %j', async (fields, box) => {
    const { type, current, setError } = frames();
    await type(fields);
    await act(() => current().addTyped());
    expect(current().frames).toEqual(box ? [box] : []);
    expect(setError).toHaveBeenLastCalledWith(box ? undefined : 'INVALID_INPUT');
    expect(current().typed).toEqual(fields);
  });

  it('stop at the limit, which counts drawn frames too', async () => {
    const { drag, current } = frames({ limit: 3 });
    await drag([100, 50], [200, 100]);
    for (let i = 0; i < 3; i++) await act(() => current().addTyped());
    expect(current().frames).toHaveLength(3);
  });
});

describe('undo, clear and reset', () => {
  it('undo and clear tell of the change; a new photo resets without a word', async () => {
    const { current, onChange } = frames();
    for (let i = 0; i < 3; i++) await act(() => current().addTyped());
    await act(() => current().undo());
    expect(current().frames).toHaveLength(2);
    await act(() => current().clearFrames());
    expect(current().frames).toEqual([]);
    expect(onChange).toHaveBeenCalledTimes(5);
    await act(() => current().addTyped());
    await act(() => current().reset());
    expect(current().frames).toEqual([]);
    expect(onChange).toHaveBeenCalledTimes(6);
  });
});

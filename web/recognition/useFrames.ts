import type { PointerEventHandler, TargetedPointerEvent } from 'preact';
import { useRef, useState } from 'preact/hooks';
import { boxFromPoints, normalizeBox, type Point, type RegionBox } from './regionBox';

export interface FramesOptions {
  // At most this many frames: the status's region limit.
  limit: number;
  // Frames may be drawn now: manual mode with no search running.
  enabled: boolean;
  // A frame was added, undone or cleared: the result no longer matches them.
  onChange: () => void;
  // Undefined clears the alert: a typed frame that is added clears it.
  setError: (failure: 'INVALID_INPUT' | undefined) => void;
}

type PointerHandler = PointerEventHandler<HTMLElement>;

export interface Frames {
  frames: RegionBox[];
  // The frame being dragged, not yet one of the frames.
  pending: RegionBox | undefined;
  // The four percentage fields of a typed frame: left, top, width, height.
  typed: string[];
  drawing: boolean;
  surfaceHandlers: {
    onPointerDown: PointerHandler;
    onPointerMove: PointerHandler;
    onPointerUp: PointerHandler;
    onPointerCancel: PointerHandler;
    onLostPointerCapture: PointerHandler;
  };
  setTyped: (index: number, value: string) => void;
  addTyped: () => void;
  undo: () => void;
  clearFrames: () => void;
  dropPending: () => void;
  // A new photo or none: its frames go, without a word to `onChange`.
  reset: () => void;
}

// The manual frames on a photo: drawn with a pointer on the surface (positions in fractions of
// it, clamped to its edges) or typed as percentages, never more than the limit.
export function useFrames({ limit, enabled, onChange, setError }: FramesOptions): Frames {
  const [frames, setFrames] = useState<RegionBox[]>([]);
  const [pending, setPending] = useState<RegionBox | undefined>(undefined);
  const [typed, setTypedFields] = useState(['25', '25', '50', '50']);
  const dragRef = useRef<{ start: Point; pointerId: number } | undefined>(undefined);
  const drawing = enabled && frames.length < limit;

  const change = (next: RegionBox[]) => {
    setFrames(next);
    onChange();
  };
  const add = (box: RegionBox) => {
    if (frames.length < limit) change([...frames, box]);
  };

  // The handlers sit on the drawing surface itself, which is exactly the photo as shown.
  const position = (event: TargetedPointerEvent<HTMLElement>): Point => {
    const box = event.currentTarget.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return { x: 0, y: 0 };
    return { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height };
  };
  const endDrag = () => {
    dragRef.current = undefined;
    setPending(undefined);
  };

  const surfaceHandlers: Frames['surfaceHandlers'] = {
    onPointerDown: (event) => {
      if (!drawing || event.button !== 0) return;
      event.preventDefault();
      dragRef.current = { start: position(event), pointerId: event.pointerId };
      setPending(undefined);
      event.currentTarget.setPointerCapture(event.pointerId);
    },
    onPointerMove: (event) => {
      const drag = dragRef.current;
      if (drag?.pointerId !== event.pointerId) return;
      setPending(boxFromPoints(drag.start, position(event)));
    },
    onPointerUp: (event) => {
      const drag = dragRef.current;
      endDrag();
      if (drag?.pointerId !== event.pointerId) return;
      if (event.currentTarget.hasPointerCapture(event.pointerId)) {
        event.currentTarget.releasePointerCapture(event.pointerId);
      }
      const box = boxFromPoints(drag.start, position(event));
      if (box) add(box);
    },
    onPointerCancel: endDrag,
    onLostPointerCapture: endDrag,
  };

  const addTyped = () => {
    const [x, y, width, height] = typed.map((text) =>
      text.trim() === '' ? Number.NaN : Number(text) / 100,
    );
    const box = normalizeBox({ x, y, width, height });
    if (!box) {
      setError('INVALID_INPUT');
      return;
    }
    add(box);
    setError(undefined);
  };

  return {
    frames,
    pending,
    typed,
    drawing,
    surfaceHandlers,
    setTyped: (index, value) =>
      setTypedFields((fields) => fields.map((old, i) => (i === index ? value : old))),
    addTyped,
    undo: () => change(frames.slice(0, -1)),
    clearFrames: () => change([]),
    dropPending: () => setPending(undefined),
    reset: () => {
      setFrames([]);
      setPending(undefined);
    },
  };
}

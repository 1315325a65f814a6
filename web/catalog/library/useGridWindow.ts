import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { chooseScroller, useAccountScope, type ScrollAnchor } from '../../core';
import {
  anchorAt,
  anchorTop,
  arrowKeys,
  arrowTarget,
  rowCount,
  visibleRows,
  windowSpans,
  type GridMetrics,
  type RowSpan,
} from './gridWindow';

// Until the first tiles are measured: enough rows of one column to fill a tall window.
const firstMetrics: GridMetrics = { columns: 1, pitch: 240, gap: 0 };

// The grid as laid out: its column count and gap from the rendered CSS grid, the row pitch
// averaged over the first mounted rows (rows differ a little with their texts). None without
// a mounted cell.
function measure(grid: HTMLElement): GridMetrics | null {
  const style = getComputedStyle(grid);
  const columns = style.gridTemplateColumns
    .split(' ')
    .filter((track) => /^[\d.]+px$/.test(track)).length;
  const gap = Number.parseFloat(style.rowGap) || 0;
  const cells = grid.querySelectorAll('[role="listitem"]');
  const first = cells[0]?.getBoundingClientRect();
  if (columns === 0 || !first || first.height <= 0) return null;
  let run = 1;
  const position = (n: number) => Number(cells[n].getAttribute('aria-posinset'));
  while (run < cells.length && position(run) === position(0) + run) run += 1;
  const rowsBelow = Math.floor((run - 1) / columns);
  const pitch =
    rowsBelow > 0
      ? (cells[rowsBelow * columns].getBoundingClientRect().top - first.top) / rowsBelow
      : first.height + gap;
  return { columns, pitch, gap };
}

const sameMetrics = (a: GridMetrics, b: GridMetrics) =>
  a.columns === b.columns && Math.abs(a.pitch - b.pitch) < 0.5 && a.gap === b.gap;
const sameSpan = (a: RowSpan, b: RowSpan) => a.start === b.start && a.end === b.end;

// The view's top in the grid's own offsets: the app or the window scrolls, and either fills
// the window's height.
const viewTop = (grid: HTMLElement) => -grid.getBoundingClientRect().top;

// Where the view goes once the rows are measured: the place kept for the list, else the top.
type Restore = ScrollAnchor | 'top';

interface Frame {
  metrics: GridMetrics;
  visible: RowSpan;
}

export interface GridItem {
  id: string;
}

export interface GridWindow {
  setGrid: (element: HTMLElement | null) => void;
  metrics: GridMetrics;
  rows: number;
  spans: RowSpan[];
  onKeyDown: (event: KeyboardEvent) => void;
  onFocusIn: (event: FocusEvent) => void;
  onFocusOut: (event: FocusEvent) => void;
}

const positionOf = (target: EventTarget | null) => {
  const cell = target instanceof Element ? target.closest('[aria-posinset]') : null;
  return cell ? Number(cell.getAttribute('aria-posinset')) - 1 : -1;
};

// A grid that keeps only the rows near the view in the page. Its rows follow the scrolling,
// the focus (a focused tile is never dropped) and the arrow keys; the place in the list is
// kept under `memoryKey` as the item at the top, restored once `active`.
export function useGridWindow(
  items: readonly GridItem[],
  memoryKey: string,
  active: boolean,
): GridWindow {
  const scope = useAccountScope();
  const [grid, setGrid] = useState<HTMLElement | null>(null);
  const [frame, setFrame] = useState<Frame>({
    metrics: firstMetrics,
    visible: { start: 0, end: Math.ceil(window.innerHeight / firstMetrics.pitch) },
  });
  const [focusedId, setFocusedId] = useState<string | undefined>(undefined);

  const latestRef = useRef({ items, frame, memoryKey });
  useLayoutEffect(() => {
    latestRef.current = { items, frame, memoryKey };
  });
  // Saving starts once the place of the list on screen has been restored.
  const savingRef = useRef(false);
  const restoreRef = useRef<Restore | undefined>(undefined);
  const focusRef = useRef(-1);
  const measuredRef = useRef<{ metrics: GridMetrics; width: number } | undefined>(undefined);

  const anchorNow = useCallback((element: HTMLElement): ScrollAnchor | undefined => {
    const { items: shown, frame: drawn } = latestRef.current;
    if (shown.length === 0) return undefined;
    const { index, delta } = anchorAt(drawn.metrics, shown.length, viewTop(element));
    return { id: shown[index].id, index, delta };
  }, []);

  const scrollToPlace = useCallback((element: HTMLElement, place: Restore) => {
    const scroller = chooseScroller(element, false);
    if (place === 'top') {
      scroller.scrollTo(0);
      return;
    }
    const { items: shown, frame: drawn } = latestRef.current;
    const found = shown.findIndex((item) => item.id === place.id);
    const index = found >= 0 ? found : Math.min(place.index, shown.length - 1);
    if (index < 0) return;
    const by = anchorTop(drawn.metrics, index, place.delta) - viewTop(element);
    scroller.scrollTo(scroller.offset() + by);
  }, []);

  const remeasure = useCallback((element: HTMLElement) => {
    const width = element.getBoundingClientRect().width;
    if (measuredRef.current?.width !== width) {
      const found = measure(element);
      if (found) measuredRef.current = { metrics: found, width };
    }
    return measuredRef.current?.metrics;
  }, []);

  // Reads the layout. The rows are measured at first and again when the grid's width changed;
  // new metrics keep the item at the top where it is (once the rows are drawn with them).
  // Else the place is saved. Then the rows of the view.
  const refresh = useCallback(() => {
    if (!grid) return;
    const { items: shown, frame: drawn, memoryKey: key } = latestRef.current;
    const metrics = remeasure(grid) ?? drawn.metrics;
    if (!sameMetrics(metrics, drawn.metrics)) {
      // The layout has changed already: the place is the one saved before.
      if (savingRef.current && restoreRef.current === undefined) {
        restoreRef.current = scope.readAnchor(key) ?? 'top';
      }
    } else if (savingRef.current) {
      const anchor = anchorNow(grid);
      if (anchor) scope.writeAnchor(key, anchor);
    }
    const top = viewTop(grid);
    const rows = rowCount(shown.length, metrics.columns);
    const visible = visibleRows(metrics, rows, top, top + window.innerHeight);
    setFrame((current) =>
      sameMetrics(current.metrics, metrics) && sameSpan(current.visible, visible)
        ? current
        : { metrics, visible },
    );
  }, [grid, scope, anchorNow, remeasure]);

  // A list shown for its key goes back to its place.
  useLayoutEffect(() => {
    savingRef.current = false;
    restoreRef.current = active ? (scope.readAnchor(memoryKey) ?? 'top') : undefined;
  }, [memoryKey, active, scope]);

  // After every drawing: a pending place once the rows are drawn as measured (or cannot be), then
  // the rows for the view, then the focus an arrow key moved.
  useLayoutEffect(() => {
    if (!grid) return;
    const place = restoreRef.current;
    const measured = remeasure(grid);
    if (place !== undefined && (!measured || sameMetrics(measured, frame.metrics))) {
      restoreRef.current = undefined;
      scrollToPlace(grid, place);
      savingRef.current = true;
    }
    refresh();
    if (focusRef.current >= 0) {
      grid.querySelector<HTMLElement>(`[aria-posinset="${focusRef.current + 1}"] > *`)?.focus();
      focusRef.current = -1;
    }
  });

  useLayoutEffect(() => {
    if (!grid) return;
    const resizes = new ResizeObserver(refresh);
    resizes.observe(grid);
    window.addEventListener('scroll', refresh, { capture: true, passive: true });
    window.addEventListener('resize', refresh);
    return () => {
      resizes.disconnect();
      window.removeEventListener('scroll', refresh, { capture: true });
      window.removeEventListener('resize', refresh);
    };
  }, [grid, refresh]);

  const rows = rowCount(items.length, frame.metrics.columns);
  const focused = useMemo(
    () => (focusedId === undefined ? -1 : items.findIndex((item) => item.id === focusedId)),
    [items, focusedId],
  );
  const visible = {
    start: Math.min(frame.visible.start, rows),
    end: Math.min(frame.visible.end, rows),
  };
  const spans = windowSpans(visible, rows, frame.metrics.columns, focused);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!arrowKeys.has(event.key) || event.altKey || event.ctrlKey || event.metaKey) return;
    const from = positionOf(event.target);
    if (from < 0) return;
    event.preventDefault();
    const to = arrowTarget(event.key, from, items.length, frame.metrics.columns);
    if (to === from) return;
    focusRef.current = to;
    setFocusedId(items[to].id);
  };
  const onFocusIn = (event: FocusEvent) => {
    const index = positionOf(event.target);
    if (index >= 0) setFocusedId(items[index]?.id);
  };
  // The focus gone to a dialog comes back to its tile, which stays mounted meanwhile.
  const onFocusOut = (event: FocusEvent) => {
    const next = event.relatedTarget;
    if (!(next instanceof Element) || grid?.contains(next)) return;
    if (next.closest('[role="dialog"]') === null) setFocusedId(undefined);
  };

  return { setGrid, metrics: frame.metrics, rows, spans, onKeyDown, onFocusIn, onFocusOut };
}

// The arithmetic of a windowed grid of equal rows: which rows are in the page for a view of the
// grid, and where an item sits. Offsets are in pixels from the grid's top edge.

export interface GridMetrics {
  columns: number;
  // A row's height and the gap below it.
  pitch: number;
  gap: number;
}

// Rows from `start` up to, not including, `end`.
export interface RowSpan {
  start: number;
  end: number;
}

// Rows kept above and below the view, so a short scroll or the next Tab finds tiles there.
export const overscanRows = 2;

export function rowCount(count: number, columns: number): number {
  return Math.ceil(count / columns);
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

// The rows that cross the view from `top` to `bottom`, with the overscan on both sides.
export function visibleRows(
  metrics: GridMetrics,
  rows: number,
  top: number,
  bottom: number,
): RowSpan {
  const start = clamp(Math.floor(top / metrics.pitch) - overscanRows, 0, rows);
  const end = clamp(Math.ceil(bottom / metrics.pitch) + overscanRows, start, rows);
  return { start, end };
}

// The rows in the page: those of the view, and the focused item's row with one row on each
// side, so a focused tile stays mounted wherever the view goes and Tab reaches its neighbours.
export function windowSpans(
  visible: RowSpan,
  rows: number,
  columns: number,
  focused: number,
): RowSpan[] {
  if (focused < 0) return visible.end > visible.start ? [visible] : [];
  const row = Math.floor(focused / columns);
  const near = { start: Math.max(0, row - 1), end: Math.min(rows, row + 2) };
  if (visible.end <= visible.start) return [near];
  if (near.start <= visible.end && visible.start <= near.end) {
    return [{ start: Math.min(near.start, visible.start), end: Math.max(near.end, visible.end) }];
  }
  return near.start < visible.start ? [near, visible] : [visible, near];
}

// The height that stands in for `rows` rows left out: each row and its gap, but the gap after
// the last, which the stand-in's own row brings.
export function spacerHeight(metrics: GridMetrics, rows: number): number {
  return rows * metrics.pitch - metrics.gap;
}

// The item that starts the row at the view's top, and how far the view's top is below that
// row's top (negative while the grid starts lower in the view).
export function anchorAt(
  metrics: GridMetrics,
  count: number,
  top: number,
): { index: number; delta: number } {
  const rows = rowCount(count, metrics.columns);
  const row = clamp(Math.floor(top / metrics.pitch), 0, Math.max(0, rows - 1));
  return { index: row * metrics.columns, delta: top - row * metrics.pitch };
}

// The view's top that shows the anchor's item as it was left: the same pattern at the top,
// whatever the columns are now.
export function anchorTop(metrics: GridMetrics, index: number, delta: number): number {
  const row = Math.floor(index / metrics.columns);
  return row * metrics.pitch + Math.min(delta, metrics.pitch);
}

// The item that an arrow key moves the focus to, or `from` when there is none that way.
export function arrowTarget(key: string, from: number, count: number, columns: number): number {
  const step =
    key === 'ArrowRight' ? 1 : key === 'ArrowLeft' ? -1 : key === 'ArrowDown' ? columns : -columns;
  const to = from + step;
  if (to >= 0 && to < count) return to;
  // Down from a row above a shorter last row goes to its last item.
  if (key === 'ArrowDown' && Math.floor(from / columns) < rowCount(count, columns) - 1) {
    return count - 1;
  }
  return from;
}

export const arrowKeys = new Set(['ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp']);

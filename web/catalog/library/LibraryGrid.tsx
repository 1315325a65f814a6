import type { VNode } from 'preact';
import { spacerHeight } from './gridWindow';
import { useGridWindow, type GridItem } from './useGridWindow';

export interface LibraryGridProps<Item extends GridItem> {
  items: readonly Item[];
  // The list's key: its place is kept under it, restored once `active`.
  memoryKey: string;
  active: boolean;
  tile: (item: Item) => VNode;
}

// The library's tiles as a list of the whole result, with only the rows near the view (and
// the focused tile's) in the page; rows left out are stood in for by spacers of their height.
// Every tile says its place in the whole list, so a screen reader counts them all.
export function LibraryGrid<Item extends GridItem>({
  items,
  memoryKey,
  active,
  tile,
}: LibraryGridProps<Item>) {
  const { setGrid, metrics, rows, spans, onKeyDown, onFocusIn, onFocusOut } = useGridWindow(
    items,
    memoryKey,
    active,
  );
  const parts: VNode[] = [];
  const spacer = (from: number, to: number) =>
    parts.push(
      <div
        key={`spacer:${from}`}
        class="material-grid-spacer"
        aria-hidden="true"
        style={{ height: `${spacerHeight(metrics, to - from)}px` }}
      />,
    );
  let row = 0;
  for (const span of spans) {
    if (span.start > row) spacer(row, span.start);
    const end = Math.min(items.length, span.end * metrics.columns);
    for (let index = span.start * metrics.columns; index < end; index += 1) {
      const item = items[index];
      parts.push(
        <div
          key={item.id}
          role="listitem"
          class="material-grid-cell"
          aria-posinset={index + 1}
          aria-setsize={items.length}
        >
          {tile(item)}
        </div>,
      );
    }
    row = span.end;
  }
  if (rows > row) spacer(row, rows);
  return (
    <div
      ref={setGrid}
      class="material-grid"
      role={items.length > 0 ? 'list' : undefined}
      onKeyDown={onKeyDown}
      onFocusIn={onFocusIn}
      onFocusOut={onFocusOut}
    >
      {parts}
    </div>
  );
}

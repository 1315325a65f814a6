import { describe, expect, it } from 'vitest';
import {
  anchorAt,
  anchorTop,
  arrowTarget,
  rowCount,
  spacerHeight,
  visibleRows,
  windowSpans,
  type GridMetrics,
} from './gridWindow';

// Four columns of 400 px rows with 24 px gaps, as on a wide window.
const wide: GridMetrics = { columns: 4, pitch: 424, gap: 24 };
const narrow: GridMetrics = { columns: 1, pitch: 524, gap: 24 };

describe('the rows in the page', () => {
  it.each([
    ['at the top', 0, 900, { start: 0, end: 5 }],
    [
      'deep in the list, two rows of overscan each side',
      424 * 100 + 10,
      424 * 100 + 910,
      { start: 98, end: 105 },
    ],
    [
      'at the end, none past the last row',
      424 * 1258,
      424 * 1258 + 900,
      { start: 1256, end: 1261 },
    ],
    ['with the grid still below the view', -2000, -1100, { start: 0, end: 0 }],
    ['with the grid scrolled far past', 424 * 2000, 424 * 2000 + 900, { start: 1261, end: 1261 }],
  ])('%s', (_, top, bottom, span) => {
    expect(visibleRows(wide, rowCount(5044, 4), top, bottom)).toEqual(span);
  });

  it('counts a short last row as a row', () => {
    expect(rowCount(5044, 4)).toBe(1261);
    expect(rowCount(5045, 4)).toBe(1262);
    expect(rowCount(0, 4)).toBe(0);
  });

  it.each([
    ['nothing focused', -1, [{ start: 10, end: 17 }]],
    ['a focused tile in the view', 4 * 12 + 3, [{ start: 10, end: 17 }]],
    ['a focused tile just above the view: one span', 4 * 10, [{ start: 9, end: 17 }]],
    [
      'a focused tile far above: its row and neighbours first',
      4 * 2 + 1,
      [
        { start: 1, end: 4 },
        { start: 10, end: 17 },
      ],
    ],
    [
      'a focused tile far below: after the view',
      4 * 500,
      [
        { start: 10, end: 17 },
        { start: 499, end: 502 },
      ],
    ],
    [
      'a focused first tile',
      0,
      [
        { start: 0, end: 2 },
        { start: 10, end: 17 },
      ],
    ],
    [
      'a focused last tile',
      5043,
      [
        { start: 10, end: 17 },
        { start: 1259, end: 1261 },
      ],
    ],
  ])('keeps the focused row with its neighbours: %s', (_, focused, spans) => {
    expect(windowSpans({ start: 10, end: 17 }, 1261, 4, focused)).toEqual(spans);
  });

  it('keeps a focused tile of a view that holds no row', () => {
    expect(windowSpans({ start: 0, end: 0 }, 10, 4, 5)).toEqual([{ start: 0, end: 3 }]);
    expect(windowSpans({ start: 0, end: 0 }, 10, 4, -1)).toEqual([]);
  });

  it('stands in for rows left out with their height, less the gap its own row brings', () => {
    // The spacer and the rows after it then start where the rows it replaces would have.
    expect(spacerHeight(wide, 1)).toBe(400);
    expect(spacerHeight(wide, 98) + wide.gap).toBe(98 * wide.pitch);
  });
});

describe('the place kept by item', () => {
  it.each([
    ['the grid below the view top: the first item, the distance negative', -300, 0, -300],
    ['the top of a row', 424 * 7, 28, 0],
    ['inside a row', 424 * 7 + 100, 28, 100],
    ['past the end: the last row', 424 * 5000, 5040, 424 * 5000 - 424 * 1260],
  ])('%s', (_, top, index, delta) => {
    expect(anchorAt(wide, 5044, top)).toEqual({ index, delta });
  });

  it('brings the same item to the top after the columns changed', () => {
    const { index, delta } = anchorAt(wide, 5044, 424 * 50 + 60);
    expect(index).toBe(200);
    // One column now: item 200 starts row 200.
    expect(anchorTop(narrow, index, delta)).toBe(524 * 200 + 60);
    // Item 203 sat in the same row; in one column it is row 203.
    expect(anchorTop(narrow, 203, delta)).toBe(524 * 203 + 60);
  });

  it('keeps the view within the item when rows grew shorter', () => {
    expect(anchorTop({ columns: 2, pitch: 300, gap: 24 }, 10, 420)).toBe(5 * 300 + 300);
  });

  it('restores the top of the page from a place above the grid', () => {
    expect(anchorTop(wide, 0, -300)).toBe(-300);
  });
});

describe('arrow keys through the tiles', () => {
  it.each([
    ['ArrowRight', 5, 6],
    ['ArrowRight', 3, 4],
    ['ArrowLeft', 4, 3],
    ['ArrowLeft', 0, 0],
    ['ArrowDown', 5, 9],
    ['ArrowUp', 9, 5],
    ['ArrowUp', 2, 2],
    ['ArrowRight', 9, 9],
    // Ten tiles in four columns: the last row holds 8 and 9.
    ['ArrowDown', 6, 9],
    ['ArrowDown', 9, 9],
    ['ArrowDown', 8, 8],
  ])('%s from %i goes to %i', (key, from, to) => {
    expect(arrowTarget(key, from, 10, 4)).toBe(to);
  });
});

import { act, fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { LibraryGrid } from './LibraryGrid';

// Without a layout (happy-dom) the grid keeps its first guess: one column of 240 px rows.
const items = Array.from({ length: 1000 }, (_, n) => ({
  id: `p${n + 1}`,
  name: `Pattern ${n + 1}`,
}));

function renderGrid() {
  render(
    <LibraryGrid
      items={items}
      memoryKey="grid"
      active
      tile={(item) => <button type="button">{item.name}</button>}
    />,
  );
  return () => screen.getAllByRole('listitem');
}

const places = (cells: HTMLElement[]) =>
  cells.map((cell) => Number(cell.getAttribute('aria-posinset')));

describe('the library grid', () => {
  it('mounts the rows near the view, each with its place in the whole list', () => {
    const cells = renderGrid()();
    expect(cells.length).toBeLessThan(20);
    expect(places(cells)).toEqual(cells.map((_, n) => n + 1));
    expect(cells.every((cell) => cell.getAttribute('aria-setsize') === '1000')).toBe(true);
    expect(document.querySelector('.material-grid-spacer')).toHaveAttribute('aria-hidden', 'true');
  });

  it('follows the arrow keys past the mounted rows, the focused tile and its neighbours mounted', () => {
    const cells = renderGrid();
    screen.getByRole('button', { name: 'Pattern 1' }).focus();
    for (let n = 0; n < 40; n++)
      fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowDown' });
    expect(document.activeElement).toHaveTextContent('Pattern 41');
    // The rows of the view, then the focused one between its neighbours, in the list's order.
    expect(places(cells()).slice(-3)).toEqual([40, 41, 42]);
    expect(cells().length).toBeLessThan(20);
    fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowUp' });
    expect(document.activeElement).toHaveTextContent('Pattern 40');
    fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowLeft' });
    expect(document.activeElement).toHaveTextContent('Pattern 39');
  });

  it('lets go of a tile once the focus leaves the grid for the page, not for a dialog', async () => {
    const cells = renderGrid();
    const outside = document.createElement('button');
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    const inDialog = document.createElement('button');
    dialog.append(inDialog);
    document.body.append(outside, dialog);
    screen.getByRole('button', { name: 'Pattern 1' }).focus();
    for (let n = 0; n < 40; n++)
      fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowDown' });
    await act(() => inDialog.focus());
    expect(places(cells())).toContain(41);
    screen.getByRole('button', { name: 'Pattern 41' }).focus();
    await act(() => outside.focus());
    expect(places(cells())).not.toContain(41);
    outside.remove();
    dialog.remove();
  });
});

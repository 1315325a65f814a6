// Publishes the box of the selected entry of each tab group as style properties, so the style
// sheet can slide one highlight from entry to entry.
const groupSelector = '.customer-tabs, .lang-switch, .material-series-tabs';
const selectedSelector =
  ':scope > [aria-selected="true"], :scope > [aria-current="page"], :scope > [aria-pressed="true"]';

export interface SelectionBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The entry's box relative to its group, in the group's scrolled coordinates.
export function selectionBox(group: HTMLElement, entry: HTMLElement): SelectionBox {
  if (entry.offsetParent === group) {
    return {
      x: entry.offsetLeft,
      y: entry.offsetTop,
      width: entry.offsetWidth,
      height: entry.offsetHeight,
    };
  }
  const outer = group.getBoundingClientRect();
  const inner = entry.getBoundingClientRect();
  return {
    x: inner.left - outer.left - group.clientLeft + group.scrollLeft,
    y: inner.top - outer.top - group.clientTop + group.scrollTop,
    width: inner.width,
    height: inner.height,
  };
}

function measure(group: HTMLElement): void {
  const entry = group.querySelector<HTMLElement>(selectedSelector);
  if (!entry || entry.getClientRects().length === 0) {
    group.removeAttribute('data-glass-selection');
    return;
  }
  const box = selectionBox(group, entry);
  group.style.setProperty('--selection-x', `${box.x}px`);
  group.style.setProperty('--selection-y', `${box.y}px`);
  group.style.setProperty('--selection-width', `${box.width}px`);
  group.style.setProperty('--selection-height', `${box.height}px`);
  group.setAttribute('data-glass-selection', 'ready');
}

export function startSelectionIndicator(root: Document = document): () => void {
  const groups = new Set<HTMLElement>();
  const watched = new WeakSet<Element>();
  let frame = 0;

  const schedule = () => {
    if (frame !== 0) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      for (const group of groups) {
        if (!group.isConnected) groups.delete(group);
        else measure(group);
      }
    });
  };

  const sizes = typeof ResizeObserver === 'function' ? new ResizeObserver(schedule) : null;
  const watch = (element: Element) => {
    if (watched.has(element)) return;
    watched.add(element);
    sizes?.observe(element);
  };

  const collect = () => {
    for (const group of root.querySelectorAll<HTMLElement>(groupSelector)) {
      groups.add(group);
      watch(group);
      for (const button of group.querySelectorAll(':scope > button')) watch(button);
    }
    schedule();
  };

  const changes = new MutationObserver(collect);
  changes.observe(root.documentElement, {
    childList: true,
    subtree: true,
    characterData: true,
    attributes: true,
    attributeFilter: ['aria-selected', 'aria-current', 'aria-pressed', 'lang'],
  });
  const view = root.defaultView ?? window;
  view.addEventListener('resize', schedule);
  view.addEventListener('scroll', schedule, { capture: true, passive: true });
  void root.fonts?.ready.then(schedule);
  collect();

  return () => {
    changes.disconnect();
    sizes?.disconnect();
    view.removeEventListener('resize', schedule);
    view.removeEventListener('scroll', schedule, { capture: true });
    if (frame !== 0) cancelAnimationFrame(frame);
  };
}

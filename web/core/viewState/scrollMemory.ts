import { useLayoutEffect } from 'preact/hooks';
import { RecentMap } from './recentMap';
import { AccountBound } from './accountBound';
import { useSessionChanges } from '../session/sessionChanges';

const maxKeyLength = 4096;

// Where a windowed list was left: the item at the top of the view, its place in the list (for
// when the item has gone) and how far the view's top was below the item's top.
export interface ScrollAnchor {
  id: string;
  index: number;
  delta: number;
}

// Scroll positions of the views shown under the current account, so a list comes back where
// it was left. Bounded, since every page of every search gets its own key. A windowed list
// keeps an item instead of an offset: its rows' heights change with the window's width.
const offsets = new RecentMap<number>(64);
const anchors = new RecentMap<ScrollAnchor>(64);
const account = new AccountBound(() => {
  offsets.clear();
  anchors.clear();
});
let currentScope: AccountScope | undefined;

// What views hold to notice an account change and to drop late results: valid while the
// memory still belongs to the token it was captured for.
export interface AccountScope {
  readonly key: string;
  valid(): boolean;
  read(key: string): number;
  write(key: string, offset: number): void;
  readAnchor(key: string): ScrollAnchor | undefined;
  writeAnchor(key: string, anchor: ScrollAnchor): void;
}

function createScope(token: string, generation: number): AccountScope {
  const valid = () => account.holds(token, generation);
  return {
    key: `${token}|${generation}`,
    valid,
    read(key) {
      if (!valid()) return 0;
      return offsets.get(key) ?? 0;
    },
    write(key, offset) {
      if (!valid() || key.length > maxKeyLength || !Number.isFinite(offset)) return;
      offsets.set(key, Math.max(0, offset));
    },
    readAnchor: (key) => (valid() ? anchors.get(key) : undefined),
    writeAnchor(key, anchor) {
      if (valid() && key.length <= maxKeyLength) anchors.set(key, anchor);
    },
  };
}

// The same object is returned while the scope stays valid, so views can depend on it.
export function captureAccountScope(): AccountScope {
  const token = account.adopt();
  if (!currentScope?.valid()) currentScope = createScope(token, account.generation);
  return currentScope;
}

// The current account scope; the calling view re-renders at every session change.
export function useAccountScope(): AccountScope {
  useSessionChanges();
  return captureAccountScope();
}

export interface Scroller {
  target: EventTarget;
  offset(): number;
  maxOffset(): number;
  scrollTo(offset: number): void;
}

const windowScroller: Scroller = {
  target: window,
  offset: () => window.scrollY,
  maxOffset: () => document.documentElement.scrollHeight - window.innerHeight,
  scrollTo: (top) => window.scrollTo({ top, behavior: 'instant' }),
};

function elementScroller(element: HTMLElement): Scroller {
  return {
    target: element,
    offset: () => element.scrollTop,
    maxOffset: () => element.scrollHeight - element.clientHeight,
    scrollTo: (top) => element.scrollTo({ top, behavior: 'instant' }),
  };
}

// The app scrolls itself on wide windows and leaves it to the window on narrow ones.
export function chooseScroller(element: HTMLElement, ownScroller: boolean): Scroller {
  const candidate = ownScroller ? element : element.parentElement?.closest('.customer-app');
  if (!(candidate instanceof HTMLElement)) return windowScroller;
  const overflow = getComputedStyle(candidate).overflowY;
  return overflow === 'auto' || overflow === 'scroll' ? elementScroller(candidate) : windowScroller;
}

const scrollKeys = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);

function isEditing(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.closest('input, textarea, select') !== null;
}

// Remembers the scroll position of a view under `key` and restores it when the view is shown
// again. Views turn `active` on once their content has loaded, so the restore meets the real
// content height.
export function useScrollMemory(
  key: string,
  active: boolean,
  element: HTMLElement | null,
  ownScroller = false,
): void {
  const scope = useAccountScope();

  useLayoutEffect(() => {
    if (!active || !element) return;
    let scroller = chooseScroller(element, ownScroller);
    let saving = false;
    let frame = 0;

    const usable = () => element.isConnected && scope.valid();
    const save = () => {
      if (saving && usable()) scope.write(key, scroller.offset());
    };
    const restore = () => {
      frame = 0;
      if (!usable()) return;
      const limit = Math.max(0, scroller.maxOffset());
      scroller.scrollTo(Math.min(scope.read(key), limit));
      saving = true;
    };
    // The user's own scrolling wins over a restore still waiting for its frame.
    const interact = () => {
      cancelAnimationFrame(frame);
      frame = 0;
      saving = true;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (scrollKeys.has(event.key) && !isEditing(event.target)) interact();
    };
    const onResize = () => {
      save();
      scroller.target.removeEventListener('scroll', save);
      scroller = chooseScroller(element, ownScroller);
      scroller.target.addEventListener('scroll', save, { passive: true });
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(restore);
    };

    scroller.target.addEventListener('scroll', save, { passive: true });
    element.addEventListener('wheel', interact, { passive: true });
    element.addEventListener('touchstart', interact, { passive: true });
    element.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', onResize);
    frame = requestAnimationFrame(restore);

    return () => {
      save();
      cancelAnimationFrame(frame);
      scroller.target.removeEventListener('scroll', save);
      element.removeEventListener('wheel', interact);
      element.removeEventListener('touchstart', interact);
      element.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('resize', onResize);
    };
  }, [key, active, element, ownScroller, scope]);
}

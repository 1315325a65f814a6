import { act, fireEvent, render } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { captureAccountScope, useScrollMemory } from './scrollMemory';
import { clearSession, setSessionToken } from '../session/sessionStore';

beforeEach(() => {
  setSessionToken('tok-a');
});

afterEach(() => {
  clearSession();
});

describe('captureAccountScope', () => {
  it('is keyed by token and generation and stays the same object until the session changes', () => {
    const scope = captureAccountScope();
    expect(scope.key).toMatch(/^tok-a\|\d+$/);
    expect(captureAccountScope()).toBe(scope);
    setSessionToken('tok-a');
    expect(scope.valid()).toBe(false);
    const next = captureAccountScope();
    expect(next.valid()).toBe(true);
    expect(next.key).not.toBe(scope.key);
  });

  it('reads 0 for unknown keys and stores offsets as given, never below 0', () => {
    const scope = captureAccountScope();
    expect(scope.read('list')).toBe(0);
    scope.write('list', 320.5);
    expect(scope.read('list')).toBe(320.5);
    scope.write('list', -40);
    expect(scope.read('list')).toBe(0);
  });

  it.each([
    ['a key of 4097 characters', 'k'.repeat(4097), 10],
    ['an infinite offset', 'list', Infinity],
    ['a missing offset', 'list', NaN],
  ])('ignores %s', (_, key, offset) => {
    const scope = captureAccountScope();
    scope.write(key, 5);
    scope.write(key, offset);
    expect(scope.read(key)).toBe(key.length > 4096 ? 0 : 5);
  });

  it('keeps a key of 4096 characters', () => {
    const scope = captureAccountScope();
    scope.write('k'.repeat(4096), 12);
    expect(scope.read('k'.repeat(4096))).toBe(12);
  });

  it('forgets the least recently used of 65 keys; reading counts as use', () => {
    const scope = captureAccountScope();
    for (let i = 0; i < 64; i++) scope.write(`key-${i}`, i + 1);
    scope.read('key-0');
    scope.write('key-64', 65);
    expect(scope.read('key-0')).toBe(1);
    expect(scope.read('key-1')).toBe(0);
    expect(scope.read('key-2')).toBe(3);
    expect(scope.read('key-64')).toBe(65);
  });

  it('reads and writes nothing through a scope of an earlier session', () => {
    const old = captureAccountScope();
    old.write('list', 100);
    setSessionToken('tok-b');
    old.write('list', 200);
    expect(old.read('list')).toBe(0);
    expect(captureAccountScope().read('list')).toBe(0);
  });

  it('keeps the place of a windowed list as an item per key, apart from offsets, per session', () => {
    const scope = captureAccountScope();
    const place = { id: 'p-7', index: 6, delta: 40 };
    scope.write('list', 300);
    scope.writeAnchor('list', place);
    scope.writeAnchor('k'.repeat(4097), place);
    expect(scope.readAnchor('list')).toEqual(place);
    expect(scope.read('list')).toBe(300);
    expect(scope.readAnchor('other')).toBeUndefined();
    expect(scope.readAnchor('k'.repeat(4097))).toBeUndefined();
    setSessionToken('tok-b');
    scope.writeAnchor('list', { ...place, id: 'p-8' });
    expect(scope.readAnchor('list')).toBeUndefined();
    expect(captureAccountScope().readAnchor('list')).toBeUndefined();
  });
});

interface ListProps {
  listKey?: string;
  active?: boolean;
  ownScroller?: boolean;
}

function List({ listKey = 'list', active = true, ownScroller = false }: ListProps) {
  const [element, setElement] = useState<HTMLElement | null>(null);
  useScrollMemory(listKey, active, element, ownScroller);
  return (
    <section
      ref={setElement}
      data-testid="list"
      style={ownScroller ? { overflowY: 'scroll' } : undefined}
    >
      <input aria-label="search" />
    </section>
  );
}

// The app container scrolls itself (as on wide windows) and holds 1500 px more than it shows.
function showList(props: ListProps = {}, appOverflow = 'auto') {
  const app = document.createElement('div');
  app.className = 'customer-app';
  app.style.overflowY = appOverflow;
  Object.defineProperty(app, 'scrollHeight', { configurable: true, value: 2000 });
  Object.defineProperty(app, 'clientHeight', { configurable: true, value: 500 });
  document.body.append(app);
  const view = render(<List {...props} />, { container: app });
  return { app, list: view.getByTestId('list'), ...view };
}

const nextFrame = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => done())));

function scrollTo(target: HTMLElement, offset: number) {
  target.scrollTop = offset;
  fireEvent.scroll(target);
}

describe('useScrollMemory', () => {
  it.each([
    ['the remembered offset', 800, 800],
    ['an offset beyond the content, capped', 1800, 1500],
    ['0 for an unknown key', undefined, 0],
  ])('restores %s at the next frame', async (_, remembered, restored) => {
    if (remembered !== undefined) captureAccountScope().write('list', remembered);
    const { app } = showList();
    app.scrollTop = 42;
    await nextFrame();
    expect(app.scrollTop).toBe(restored);
  });

  it('saves every scroll once restored, and a last time when released', async () => {
    const { app, unmount } = showList();
    scrollTo(app, 30);
    expect(captureAccountScope().read('list')).toBe(0);
    await nextFrame();
    scrollTo(app, 300);
    expect(captureAccountScope().read('list')).toBe(300);
    app.scrollTop = 444;
    unmount();
    expect(captureAccountScope().read('list')).toBe(444);
  });

  it.each([
    ['a wheel turn', (list: HTMLElement) => fireEvent.wheel(list)],
    ['a touch', (list: HTMLElement) => fireEvent.touchStart(list)],
    ['Page Down', (list: HTMLElement) => fireEvent.keyDown(list, { key: 'PageDown' })],
    ['Space', (list: HTMLElement) => fireEvent.keyDown(list, { key: ' ' })],
  ])('lets %s win over a pending restore', async (_, interact) => {
    captureAccountScope().write('list', 800);
    const { app, list } = showList();
    interact(list);
    scrollTo(app, 120);
    expect(captureAccountScope().read('list')).toBe(120);
    await nextFrame();
    expect(app.scrollTop).toBe(120);
  });

  it('does not count keys typed in a field as scrolling', async () => {
    captureAccountScope().write('list', 800);
    const { app, getByLabelText } = showList();
    fireEvent.keyDown(getByLabelText('search'), { key: 'End' });
    fireEvent.keyDown(getByLabelText('search'), { key: ' ' });
    await nextFrame();
    expect(app.scrollTop).toBe(800);
  });

  it('scrolls the window when the app does not scroll itself', async () => {
    captureAccountScope().write('list', 800);
    Object.defineProperty(document.documentElement, 'scrollHeight', {
      configurable: true,
      value: 3000,
    });
    const windowScroll = vi.spyOn(window, 'scrollTo').mockImplementation(() => undefined);
    const { app } = showList({}, 'visible');
    await nextFrame();
    expect(windowScroll).toHaveBeenCalledWith({ top: 800, behavior: 'instant' });
    expect(app.scrollTop).toBe(0);
  });

  it('scrolls the element itself when it is its own scroller', async () => {
    captureAccountScope().write('list', 90);
    const { app, list } = showList({ ownScroller: true });
    Object.defineProperty(list, 'scrollHeight', { configurable: true, value: 1000 });
    Object.defineProperty(list, 'clientHeight', { configurable: true, value: 200 });
    await nextFrame();
    expect(list.scrollTop).toBe(90);
    expect(app.scrollTop).toBe(0);
  });

  it('on a window resize saves, chooses the scroller again and restores on it', async () => {
    const windowScroll = vi.spyOn(window, 'scrollTo').mockImplementation(() => undefined);
    Object.defineProperty(document.documentElement, 'scrollHeight', {
      configurable: true,
      value: 3000,
    });
    const { app } = showList();
    await nextFrame();
    app.scrollTop = 600;
    app.style.overflowY = 'visible';
    fireEvent(window, new Event('resize'));
    expect(captureAccountScope().read('list')).toBe(600);
    await nextFrame();
    expect(windowScroll).toHaveBeenLastCalledWith({ top: 600, behavior: 'instant' });
  });

  it('does nothing while inactive', async () => {
    captureAccountScope().write('list', 800);
    const { app } = showList({ active: false });
    await nextFrame();
    scrollTo(app, 50);
    expect(app.scrollTop).toBe(50);
    expect(captureAccountScope().read('list')).toBe(800);
  });

  it('keeps each key apart and restores the new key when the key changes', async () => {
    const scope = captureAccountScope();
    scope.write('page-1', 100);
    scope.write('page-2', 700);
    const { app, rerender } = showList({ listKey: 'page-1' });
    await nextFrame();
    expect(app.scrollTop).toBe(100);
    rerender(<List listKey="page-2" />);
    await nextFrame();
    expect(app.scrollTop).toBe(700);
    expect(scope.read('page-1')).toBe(100);
  });

  it('starts at the top for the next account and keeps nothing of the previous one', async () => {
    captureAccountScope().write('list', 800);
    const { app } = showList();
    await nextFrame();
    await act(() => setSessionToken('tok-b'));
    await nextFrame();
    expect(app.scrollTop).toBe(0);
    scrollTo(app, 250);
    await act(() => setSessionToken('tok-a'));
    expect(captureAccountScope().read('list')).toBe(0);
  });
});

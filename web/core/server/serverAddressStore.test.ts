import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultServerBase } from './buildSettings';

const storageKey = 'talvero.core-api.base.v1';
const localBase = 'http://127.0.0.1:4000/api/v1';

// The start-up value is computed when the module loads, so every case loads it afresh.
async function loadStores() {
  vi.resetModules();
  const store = await import('./serverAddressStore');
  const session = await import('../session/sessionStore');
  return { store, session };
}

describe('start-up server base', () => {
  it.each([
    ['nothing is stored', null, defaultServerBase],
    ['an empty value is stored', '', defaultServerBase],
    [
      'a development base is stored',
      'http://localhost:4000/api/v1',
      'http://localhost:4000/api/v1',
    ],
    ['a stored value needs normalising', ' HTTP://127.0.0.1:4000/ ', localBase],
    ['another host is stored', 'https://evil.example/api/v1', defaultServerBase],
  ])('when %s', async (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(storageKey, stored);
    const { store } = await loadStores();
    expect(store.getServerBase()).toBe(expected);
    expect(store.serverGeneration).toBe(0);
    expect(localStorage.getItem(storageKey)).toBe(stored);
  });

  it('uses the default when storage cannot be read', async () => {
    localStorage.setItem(storageKey, localBase);
    const read = vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    const { store } = await loadStores();
    read.mockRestore();
    expect(store.getServerBase()).toBe(defaultServerBase);
  });

  it('recognises the development server by its base', async () => {
    localStorage.setItem(storageKey, 'http://localhost:4000/api/v1');
    const { store } = await loadStores();
    expect(store.isLocalDevServer()).toBe(true);
  });
});

describe('setServerAddress', () => {
  let stores: Awaited<ReturnType<typeof loadStores>>;

  beforeEach(async () => {
    stores = await loadStores();
    stores.session.setSessionToken('tok-1');
  });

  it('switches server: generation, base and session change before subscribers hear of it', () => {
    const { store, session } = stores;
    const heard: unknown[] = [];
    session.subscribeSession((token) =>
      heard.push(['session', token, store.getServerBase(), store.serverGeneration]),
    );
    store.subscribeServerAddress((base) =>
      heard.push(['server', base, session.getSessionToken(), store.serverGeneration]),
    );
    expect(store.setServerAddress('http://LOCALHOST:4000')).toEqual({
      url: 'http://localhost:4000/api/v1',
      persisted: true,
    });
    expect(heard).toEqual([
      ['session', '', 'http://localhost:4000/api/v1', 1],
      ['server', 'http://localhost:4000/api/v1', '', 1],
    ]);
    expect(localStorage.getItem(storageKey)).toBe('http://localhost:4000/api/v1');
    expect(store.isLocalDevServer()).toBe(true);
  });

  it('saving the current address writes storage again but keeps generation and session', () => {
    const { store, session } = stores;
    const listener = vi.fn();
    store.subscribeServerAddress(listener);
    localStorage.removeItem(storageKey);
    expect(store.setServerAddress(`${defaultServerBase}/`)).toEqual({
      url: defaultServerBase,
      persisted: true,
    });
    expect(localStorage.getItem(storageKey)).toBe(defaultServerBase);
    expect(store.serverGeneration).toBe(0);
    expect(session.getSessionToken()).toBe('tok-1');
    expect(listener).not.toHaveBeenCalled();
  });

  it('refuses an invalid address and changes nothing', () => {
    const { store, session } = stores;
    expect(() => store.setServerAddress('http://127.0.0.1:4001')).toThrow('INVALID_API_ADDRESS');
    expect(store.getServerBase()).toBe(defaultServerBase);
    expect(store.serverGeneration).toBe(0);
    expect(session.getSessionToken()).toBe('tok-1');
    expect(localStorage.getItem(storageKey)).toBeNull();
  });

  it('uses the new base for this run when storage refuses the write', () => {
    const { store } = stores;
    const write = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const saved = store.setServerAddress(localBase);
    write.mockRestore();
    expect(saved).toEqual({ url: localBase, persisted: false });
    expect(store.getServerBase()).toBe(localBase);
  });

  it('raises the generation on every change and never resets it', () => {
    const { store } = stores;
    store.setServerAddress(localBase);
    store.setServerAddress(defaultServerBase);
    store.setServerAddress(defaultServerBase);
    expect(store.serverGeneration).toBe(2);
  });

  it('stops telling a removed subscriber', () => {
    const { store } = stores;
    const listener = vi.fn();
    store.subscribeServerAddress(listener)();
    store.setServerAddress(localBase);
    expect(listener).not.toHaveBeenCalled();
  });
});

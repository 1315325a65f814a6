import { describe, expect, it, vi } from 'vitest';
import { fileCacheKey, readCachedFile, storeCachedFile } from '../viewState/fileCache';
import { clearSession, getSessionToken, setSessionToken, subscribeSession } from './sessionStore';

const record = { name: 'a.png', mime: 'image/png', dataBase64: 'AAAA' };

describe('session token store', () => {
  it('starts signed out', () => {
    expect(getSessionToken()).toBe('');
  });

  it.each([
    ['setting a token', () => setSessionToken('tok-1')],
    ['setting the same token again', () => setSessionToken('tok-1')],
    ['clearing while signed in', () => clearSession()],
    ['clearing while already signed out', () => clearSession()],
  ])('%s empties the file cache before subscribers hear of it', (_, change) => {
    const key = fileCacheKey('tok-1', 'file-1');
    storeCachedFile(key, record);
    const seen: unknown[] = [];
    const stop = subscribeSession((token) => seen.push([token, readCachedFile(key)]));
    change();
    stop();
    expect(seen).toEqual([[getSessionToken(), undefined]]);
  });

  it('calls subscribers synchronously in subscription order, each seeing the new token', () => {
    const order: string[] = [];
    const stops = ['first', 'second', 'third'].map((name) =>
      subscribeSession(() => order.push(`${name}:${getSessionToken()}`)),
    );
    setSessionToken('tok-2');
    expect(order).toEqual(['first:tok-2', 'second:tok-2', 'third:tok-2']);
    stops.forEach((stop) => stop());
    clearSession();
  });

  it('does not call a removed subscription, even one sharing its callback with another', () => {
    const listener = vi.fn();
    const stopFirst = subscribeSession(listener);
    const stopSecond = subscribeSession(listener);
    stopFirst();
    clearSession();
    expect(listener).toHaveBeenCalledTimes(1);
    stopSecond();
    clearSession();
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getSessionToken, subscribeSession } from './sessionStore';
import { useSessionChanges } from './sessionChanges';

// Values a view keeps across its own removal (a draft, a search), for the signed-in account
// only. Unbounded: views store a handful of small values under fixed names.
const cache = {
  values: new Map<string, unknown>(),
  // Undefined after a session change: the next use adopts the token then current.
  token: undefined as string | undefined,
  generation: 0,
};

subscribeSession(() => {
  cache.generation += 1;
  cache.values.clear();
  cache.token = undefined;
});

function adoptCurrentToken(): void {
  const token = getSessionToken();
  if (cache.token === token) return;
  cache.values.clear();
  cache.generation += 1;
  cache.token = token;
}

export type AccountValueSetter<T> = (next: T | ((old: T) => T)) => void;

export function useAccountValue<T>(name: string, initial: T): [T, AccountValueSetter<T>] {
  // Re-renders on every session change, so the view shows the new account's value.
  useSessionChanges();
  const [, setWrites] = useState(0);
  adoptCurrentToken();
  const { generation, token } = cache;
  const value = cache.values.has(name) ? (cache.values.get(name) as T) : initial;

  const latestInitialRef = useRef(initial);
  useLayoutEffect(() => {
    latestInitialRef.current = initial;
  });

  const setValue = useCallback<AccountValueSetter<T>>(
    (next) => {
      // A setter from before a session change must not write into the next account.
      if (cache.generation !== generation || cache.token !== token || getSessionToken() !== token) {
        return;
      }
      const old = cache.values.has(name) ? (cache.values.get(name) as T) : latestInitialRef.current;
      cache.values.set(name, typeof next === 'function' ? (next as (old: T) => T)(old) : next);
      setWrites((count) => count + 1);
    },
    [name, generation, token],
  );

  return [value, setValue];
}

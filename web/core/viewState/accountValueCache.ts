import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { AccountBound } from './accountBound';
import { getSessionToken } from '../session/sessionStore';
import { useSessionChanges } from '../session/sessionChanges';

// Values a view keeps across its own removal (a draft, a search), for the signed-in account
// only. Unbounded: views store a handful of small values under fixed names.
const values = new Map<string, unknown>();
const account = new AccountBound(() => values.clear());

export type AccountValueSetter<T> = (next: T | ((old: T) => T)) => void;

export function useAccountValue<T>(name: string, initial: T): [T, AccountValueSetter<T>] {
  // Re-renders on every session change, so the view shows the new account's value.
  useSessionChanges();
  const [, setWrites] = useState(0);
  const token = account.adopt();
  const { generation } = account;
  const value = values.has(name) ? (values.get(name) as T) : initial;

  const latestInitialRef = useRef(initial);
  useLayoutEffect(() => {
    latestInitialRef.current = initial;
  });

  const setValue = useCallback<AccountValueSetter<T>>(
    (next) => {
      // A setter from before a session change must not write into the next account.
      if (!account.holds(token, generation) || getSessionToken() !== token) {
        return;
      }
      const old = values.has(name) ? (values.get(name) as T) : latestInitialRef.current;
      values.set(name, typeof next === 'function' ? (next as (old: T) => T)(old) : next);
      setWrites((count) => count + 1);
    },
    [name, generation, token],
  );

  return [value, setValue];
}

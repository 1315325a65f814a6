import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getSessionToken, subscribeSession } from '../core';

export interface ViewScope {
  // Open, and still under the session it opened with: only then may a late completion apply.
  alive: () => boolean;
  openedWithToken: string;
}

export function useViewScope(): ViewScope {
  const [openedWithToken] = useState(getSessionToken);
  const aliveRef = useRef(true);
  useLayoutEffect(() => {
    aliveRef.current = true;
    return () => {
      aliveRef.current = false;
    };
  }, []);
  return {
    alive: () => aliveRef.current && getSessionToken() === openedWithToken,
    openedWithToken,
  };
}

// A sign-in, sign-out or server switch closes the view at once, with everything it started.
export function useCloseOnSessionChange(close: () => void): void {
  const closeRef = useRef(close);
  useLayoutEffect(() => {
    closeRef.current = close;
  });
  useLayoutEffect(() => subscribeSession(() => closeRef.current()), []);
}

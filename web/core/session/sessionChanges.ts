import { useLayoutEffect, useState } from 'preact/hooks';
import { subscribeSession } from './sessionStore';

// Renders the calling view again at every session change, also when the same token is set
// again: per-account memories are emptied then, so what the view read is gone.
export function useSessionChanges(): void {
  const [, setChanges] = useState(0);
  useLayoutEffect(() => subscribeSession(() => setChanges((count) => count + 1)), []);
}

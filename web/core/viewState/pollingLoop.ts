import { useCallback, useLayoutEffect, useRef } from 'preact/hooks';

// Repeats `task` while enabled, waiting `intervalMs` from the end of each run, so runs never
// overlap and a slow server is not asked again before it has answered. Returns run-now.
export function usePollingLoop(task: () => unknown, intervalMs = 6000, enabled = true): () => void {
  const latestTaskRef = useRef(task);
  const runningRef = useRef(false);

  useLayoutEffect(() => {
    latestTaskRef.current = task;
  });

  const run = useCallback(async () => {
    if (runningRef.current || document.visibilityState === 'hidden') return;
    runningRef.current = true;
    try {
      await latestTaskRef.current();
    } catch {
      // The task reports its own failures.
    } finally {
      runningRef.current = false;
    }
  }, []);

  useLayoutEffect(() => {
    if (!enabled) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cycle = async () => {
      await run();
      if (!stopped) timer = setTimeout(() => void cycle(), intervalMs);
    };
    const onVisibilityChange = () => {
      if (document.visibilityState === 'visible') void run();
    };
    document.addEventListener('visibilitychange', onVisibilityChange);
    void cycle();
    return () => {
      stopped = true;
      clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisibilityChange);
    };
  }, [enabled, intervalMs, run]);

  return useCallback(() => void run(), [run]);
}

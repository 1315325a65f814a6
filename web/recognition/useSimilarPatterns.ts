import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { RecognitionSearch } from './recognitionRequests';
import type { RecognitionCandidate } from './recognitionResult';
import { similarPatterns, startSimilarSearch } from './similarPatterns';
import { probeForView } from './statusProbe';

export type SimilarSearchState =
  | { kind: 'idle' }
  | { kind: 'searching' }
  | { kind: 'found'; patterns: RecognitionCandidate[] }
  | { kind: 'failed'; failure: unknown };

// Whether the service can search now; false until the probe says so, and on any failure.
function useRecognitionAvailable(): boolean {
  const [available, setAvailable] = useState(false);
  useLayoutEffect(() => {
    const controller = new AbortController();
    probeForView(controller.signal).then(
      (status) => {
        if (!controller.signal.aborted) setAvailable(status.available);
      },
      () => undefined,
    );
    return () => controller.abort();
  }, []);
  return available;
}

const idle: SimilarSearchState = { kind: 'idle' };

// The similar patterns of the pattern shown, searched on request. Another pattern starts idle;
// a search still running when its pattern or its user goes is cancelled and its answer dropped.
// The service is probed once for the user, whichever patterns it shows.
export function useSimilarPatterns(id: string, picture: string) {
  const available = useRecognitionAvailable();
  const [search, setSearch] = useState({ id, state: idle });
  const searchRef = useRef<RecognitionSearch | undefined>(undefined);

  useLayoutEffect(
    () => () => {
      searchRef.current?.cancel();
      searchRef.current = undefined;
    },
    [id, picture],
  );

  const find = useCallback(() => {
    if (searchRef.current) return;
    const running = startSimilarSearch(picture);
    searchRef.current = running;
    const settle = (state: SimilarSearchState) => {
      if (searchRef.current !== running) return;
      searchRef.current = undefined;
      setSearch({ id, state });
    };
    setSearch({ id, state: { kind: 'searching' } });
    running.promise.then(
      (result) => settle({ kind: 'found', patterns: similarPatterns(result, id) }),
      (failure: unknown) => settle({ kind: 'failed', failure }),
    );
  }, [id, picture]);

  return { available, state: search.id === id ? search.state : idle, find };
}

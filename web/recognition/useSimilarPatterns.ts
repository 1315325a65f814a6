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

// The similar patterns of one pattern, searched on request; a search still running when its
// user goes is cancelled and its answer dropped. One pattern per mount: key the user by id.
export function useSimilarPatterns(id: string, picture: string) {
  const available = useRecognitionAvailable();
  const [state, setState] = useState<SimilarSearchState>({ kind: 'idle' });
  const searchRef = useRef<RecognitionSearch | undefined>(undefined);

  useLayoutEffect(
    () => () => {
      searchRef.current?.cancel();
      searchRef.current = undefined;
    },
    [],
  );

  const find = useCallback(() => {
    if (searchRef.current) return;
    const search = startSimilarSearch(picture);
    searchRef.current = search;
    setState({ kind: 'searching' });
    search.promise.then(
      (result) => {
        if (searchRef.current !== search) return;
        searchRef.current = undefined;
        setState({ kind: 'found', patterns: similarPatterns(result, id) });
      },
      (failure: unknown) => {
        if (searchRef.current !== search) return;
        searchRef.current = undefined;
        setState({ kind: 'failed', failure });
      },
    );
  }, [id, picture]);

  return { available, state, find };
}

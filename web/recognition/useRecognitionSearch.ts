import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { DialogFailure } from './dialogFailures';
import {
  startRecognitionSearch,
  type RecognitionFailure,
  type RecognitionSearch,
  type RecognitionSearchInput,
} from './recognitionRequests';
import type { RecognitionResult, RecognitionStatus } from './recognitionResult';
import { probeForView } from './statusProbe';

export type SearchFailure = Extract<DialogFailure, RecognitionFailure | 'GUEST_REFUSED'>;

export interface SearchOptions {
  alive: () => boolean;
  // The dialog opened without a session token: a refusal for want of one is worded for guests.
  guest: boolean;
  setError: (failure: SearchFailure) => void;
}

export interface SearchState {
  // The last status; none while probing or after a failed probe.
  status: RecognitionStatus | undefined;
  probing: boolean;
  retryProbe: () => void;
  abortProbe: () => void;
  searching: boolean;
  upload: number;
  result: RecognitionResult | undefined;
  clearResult: () => void;
  // A search handle exists (state may not have caught up yet).
  running: () => boolean;
  start: (input: RecognitionSearchInput) => void;
  // Cancels the running search; its answer, late or not, is never applied.
  stop: () => void;
}

// The search fails only with its own codes; a refusal for want of a token is worded for guests.
function searchFailure(failure: unknown, guest: boolean): SearchFailure {
  const code = failure instanceof Error ? (failure.message as RecognitionFailure) : 'SEARCH_FAILED';
  return guest && code === 'AUTH_REQUIRED' ? 'GUEST_REFUSED' : code;
}

// The service's readiness and one search at a time: consent starts it, with upload progress,
// and it ends in a result, a failure, or a cancel that nothing of it outlives.
export function useRecognitionSearch({ alive, guest, setError }: SearchOptions): SearchState {
  const [status, setStatus] = useState<RecognitionStatus | undefined>(undefined);
  const [probing, setProbing] = useState(true);
  const [probes, setProbes] = useState(0);
  const [result, setResult] = useState<RecognitionResult | undefined>(undefined);
  const [searching, setSearching] = useState(false);
  const [upload, setUpload] = useState(0);
  const probeRef = useRef<AbortController | undefined>(undefined);
  const handleRef = useRef<RecognitionSearch | undefined>(undefined);
  const generationRef = useRef(0);
  const aliveRef = useRef(alive);
  useLayoutEffect(() => {
    aliveRef.current = alive;
  });

  useLayoutEffect(() => {
    const controller = new AbortController();
    probeRef.current = controller;
    setStatus(undefined);
    setProbing(true);
    const latest = () => probeRef.current === controller && aliveRef.current();
    probeForView(controller.signal)
      .then(
        (answer) => {
          if (latest()) setStatus(answer);
        },
        () => undefined, // a failed probe only means "not available"
      )
      .finally(() => {
        if (latest()) setProbing(false);
      });
    return () => controller.abort();
  }, [probes]);

  useLayoutEffect(
    () => () => {
      generationRef.current += 1;
      handleRef.current?.cancel();
    },
    [],
  );

  const stop = () => {
    generationRef.current += 1;
    handleRef.current?.cancel();
    handleRef.current = undefined;
    setSearching(false);
    setUpload(0);
  };

  const start = (input: RecognitionSearchInput) => {
    if (handleRef.current) return;
    generationRef.current += 1;
    const generation = generationRef.current;
    const current = () => generation === generationRef.current && alive();
    setSearching(true);
    setResult(undefined);
    setUpload(0);
    const handle = startRecognitionSearch(input, (percent) => {
      if (current()) setUpload(percent);
    });
    handleRef.current = handle;
    handle.promise
      .then(
        (found) => {
          if (current()) setResult(found);
        },
        (failure: unknown) => {
          if (current()) setError(searchFailure(failure, guest));
        },
      )
      .finally(() => {
        if (!current()) return;
        handleRef.current = undefined;
        setSearching(false);
      });
  };

  return {
    status,
    probing,
    retryProbe: () => setProbes((n) => n + 1),
    abortProbe: () => probeRef.current?.abort(),
    searching,
    upload,
    result,
    clearResult: () => setResult(undefined),
    running: () => handleRef.current !== undefined,
    start,
    stop,
  };
}

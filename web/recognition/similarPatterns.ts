import { readFileBase64 } from '../core';
import { startRecognitionSearch, type RecognitionSearch } from './recognitionRequests';
import type { RecognitionCandidate, RecognitionResult } from './recognitionResult';

export const maxSimilarPatterns = 5;

// The patterns that look like pattern `id`, in the server's order: every region's candidates
// without the group `id` belongs to (itself and its records under other series or plates).
export function similarPatterns(result: RecognitionResult, id: string): RecognitionCandidate[] {
  const candidates = result.regions.flatMap((region) => region.candidates);
  const own = new Set([id]);
  for (const candidate of candidates) {
    if (candidate.id !== id && !candidate.variants.some((variant) => variant.id === id)) continue;
    own.add(candidate.id);
    for (const variant of candidate.variants) own.add(variant.id);
  }
  const seen = new Set<string>();
  return candidates
    .filter((candidate) => {
      if (own.has(candidate.id) || seen.has(candidate.id)) return false;
      seen.add(candidate.id);
      return true;
    })
    .slice(0, maxSimilarPatterns);
}

// A whole-picture search with a pattern's own preview: the picture is fetched, then goes up as
// any photo would. Fails with the search's own codes; a picture that cannot be fetched is a
// NETWORK failure, one the server refuses SEARCH_FAILED.
export function startSimilarSearch(picture: string): RecognitionSearch {
  const controller = new AbortController();
  let search: RecognitionSearch | undefined;
  const cancelled = () => controller.signal.aborted;

  const run = async (): Promise<RecognitionResult> => {
    // Not from the cache: the picture's tiles may have put it there without the answer's
    // cross-origin permission, which this read needs.
    const response = await fetch(picture, { cache: 'no-store', signal: controller.signal }).catch(
      () => undefined,
    );
    if (cancelled()) throw new Error('CANCELLED');
    if (!response) throw new Error('NETWORK');
    if (!response.ok) throw new Error('SEARCH_FAILED');
    const blob = await response.blob().catch(() => undefined);
    if (cancelled()) throw new Error('CANCELLED');
    if (!blob) throw new Error('NETWORK');
    const dataBase64 = await readFileBase64(blob);
    if (cancelled()) throw new Error('CANCELLED');
    const mime = blob.type.split(';')[0]?.trim().toLowerCase() ?? '';
    search = startRecognitionSearch({ mime, dataBase64, mode: 'whole' }, () => undefined);
    return search.promise;
  };
  return {
    promise: run(),
    cancel: () => {
      controller.abort();
      search?.cancel();
    },
  };
}

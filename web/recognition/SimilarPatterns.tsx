import { MaterialImage, resolveServerImage, type SimilarPatternsHost } from '../catalog';
import { recognitionMessage } from './recognitionRequests';
import { useSimilarPatterns } from './useSimilarPatterns';

// "More like this" in a pattern's detail: a whole-picture search with the pattern's own preview,
// shown as small tiles that open their pattern. Absent while the service cannot search.
export function SimilarPatterns({ id, picture, zh, onOpen }: SimilarPatternsHost) {
  const { available, state, find } = useSimilarPatterns(id, resolveServerImage(picture));
  if (!available || picture === '') return null;
  const title = zh ? '相似花色' : 'Similar patterns';
  return (
    <section class="similar-patterns">
      <button
        type="button"
        class="ghost-button"
        disabled={state.kind === 'searching'}
        onClick={find}
      >
        {title}
      </button>
      {state.kind === 'searching' && (
        <p role="status">{zh ? '正在查找相似花色…' : 'Finding similar patterns…'}</p>
      )}
      {state.kind === 'failed' && <p role="alert">{recognitionMessage(state.failure, zh)}</p>}
      {state.kind === 'found' && state.patterns.length === 0 && (
        <p role="status">{zh ? '暂无其他相似花色。' : 'No other similar patterns found.'}</p>
      )}
      {state.kind === 'found' && state.patterns.length > 0 && (
        <ul class="similar-pattern-list" aria-label={title}>
          {state.patterns.map((pattern) => (
            <li key={pattern.id}>
              <button type="button" class="similar-pattern" onClick={() => onOpen(pattern.id)}>
                <MaterialImage
                  src={resolveServerImage(pattern.thumbnail)}
                  alt=""
                  unavailableText={zh ? '图片暂不可用' : 'Image unavailable'}
                />
                <strong>{pattern.code}</strong>
                <span>{pattern.series}</span>
                <span class="similar-pattern-score">
                  {zh ? '相似度' : 'Similarity'} {pattern.similarity.toFixed(1)}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

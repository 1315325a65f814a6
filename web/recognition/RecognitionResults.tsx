import { CandidateCard } from './CandidateCard';
import type { RecognitionResult } from './recognitionResult';

export interface RecognitionResultsProps {
  zh: boolean;
  searching: boolean;
  result: RecognitionResult | undefined;
  // The alert and the status line under the results, empty when there is none.
  error: string;
  note: string;
  onOpen: (id: string) => void;
}

// The similar patterns per region, or the waiting panel before there are any.
export function RecognitionResults({
  zh,
  searching,
  result,
  error,
  note,
  onOpen,
}: RecognitionResultsProps) {
  return (
    <div class="recognition-results" aria-busy={searching}>
      {!result ? (
        <div class="recognition-waiting">
          <span aria-hidden="true">⌕</span>
          {searching ? (
            <>
              <strong>{zh ? '正在寻找相近花色' : 'Finding similar materials'}</strong>
              <p>
                {zh
                  ? '可以取消本次识别，照片会保留供重试。'
                  : 'You can cancel this search; your selected photo is retained.'}
              </p>
            </>
          ) : (
            <>
              <strong>{zh ? '匹配花色将在这里显示' : 'Your matches appear here'}</strong>
              <p>
                {zh
                  ? '支持整图识别、自动分区和最多 6 区手动框选。'
                  : 'Search the whole image, use automatic regions or select up to 6 areas.'}
              </p>
            </>
          )}
        </div>
      ) : (
        <>
          <h3>{zh ? '相近候选' : 'Similar candidates'}</h3>
          <p class="small-print">
            {zh
              ? '每区最多 5 组；同图的不同系列与钢板记录单独保留。相似度不是型号正确概率，请核对实物样品。'
              : 'Up to 5 groups per region; series and steel variants retain separate records. Similarity is not correctness probability. Check physical samples.'}
          </p>
          {result.regions.length === 0 && (
            <p>
              {zh
                ? '未找到可展示区域，可换图或手动框选重试。'
                : 'No regions found. Choose another image or select manually.'}
            </p>
          )}
          {result.regions.map((region, index) => (
            <section key={region.id} class="recognition-region">
              <h4>{zh ? `区域 ${index + 1}` : `Region ${index + 1}`}</h4>
              {region.candidates.length === 0 ? (
                <p>
                  {zh
                    ? '当前目录无可展示候选，可换图或框选重试。'
                    : 'No candidates in the current catalogue. Change image or region and retry.'}
                </p>
              ) : (
                <div class="recognition-candidates">
                  {region.candidates.map((candidate) => (
                    <CandidateCard
                      key={candidate.id}
                      candidate={candidate}
                      zh={zh}
                      onOpen={onOpen}
                    />
                  ))}
                </div>
              )}
            </section>
          ))}
        </>
      )}
      {error !== '' && (
        <p class="form-error" role="alert">
          {error}
        </p>
      )}
      {note !== '' && <p role="status">{note}</p>}
    </div>
  );
}

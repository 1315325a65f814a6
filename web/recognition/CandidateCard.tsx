import { Fragment } from 'preact';
import { MaterialImage } from '../catalog';
import { getServerBase } from '../core';
import type { MaterialRef, RecognitionCandidate } from './recognitionResult';

export interface CandidateCardProps {
  candidate: RecognitionCandidate;
  zh: boolean;
  onOpen: (id: string) => void;
}

// Code, series and steel plate, each a text of its own so that the translator can look up the
// catalogue words among them.
function variantLabel(variant: MaterialRef, zh: boolean) {
  const steel = variant.steelPlate || (zh ? '钢板待确认' : 'Steel pending');
  return [variant.code, variant.series, steel].map((piece, index) => (
    <Fragment key={index}>
      {index > 0 && ' · '}
      {piece}
    </Fragment>
  ));
}

// One found pattern: its picture, code, series, steel plate, similarity, and its records under
// other series or steel plates.
export function CandidateCard({ candidate, zh, onOpen }: CandidateCardProps) {
  const others = candidate.variants.filter((variant) => variant.id !== candidate.id);
  const origin = new URL(getServerBase()).origin;
  return (
    <article class="recognition-candidate">
      <MaterialImage
        src={origin + candidate.thumbnail}
        alt={candidate.code}
        unavailableText={zh ? '图片暂不可用' : 'Image unavailable'}
      />
      <strong>{candidate.code}</strong>
      <span>{candidate.series}</span>
      <span>
        {zh ? '钢板' : 'Steel'}
        {'：'}
        {candidate.steelPlate || (zh ? '待确认' : 'Pending')}
      </span>
      <span class="recognition-score">
        {zh ? '相似度' : 'Similarity'} {candidate.similarity.toFixed(1)}
        <small>{zh ? '不是型号正确概率' : 'not model correctness probability'}</small>
      </span>
      <button type="button" class="primary-button" onClick={() => onOpen(candidate.id)}>
        {zh ? '查看花色详情' : 'View material details'}
      </button>
      {others.length > 0 && (
        <details class="recognition-variants">
          <summary>{zh ? '其他系列 / 钢板记录' : 'Other series / steel records'}</summary>
          {others.map((variant) => (
            <button
              key={variant.id}
              type="button"
              class="link-button"
              onClick={() => onOpen(variant.id)}
            >
              {variantLabel(variant, zh)}
            </button>
          ))}
        </details>
      )}
    </article>
  );
}

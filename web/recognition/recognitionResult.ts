import { normalizeBox, type RegionBox } from './regionBox';

export interface MaterialRef {
  id: string;
  code: string;
  series: string;
  steelPlate: string;
  // A server path below the current server's origin.
  thumbnail: string;
}

export interface RecognitionCandidate extends MaterialRef {
  similarity: number;
  variants: MaterialRef[];
}

export interface RecognitionRegion {
  id: string;
  bbox: RegionBox;
  candidates: RecognitionCandidate[];
}

export interface RecognitionResult {
  regions: RecognitionRegion[];
  elapsedMs: number;
}

export interface RecognitionStatus {
  enabled: boolean;
  available: boolean;
  maxBytes: number;
  maxRegions: number;
  indexedCount?: number;
  catalogUpdatePending: boolean;
}

export const maxPhotoBytes = 6_291_456;
export const maxRegions = 6;
export const maxBase64Length = 8_388_608;
export const maxAnswerLength = 2_097_152;
const maxCandidates = 5;
const maxVariants = 250;
const maxElapsedMs = 3_600_000;
const idPattern = /^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$/;

export function thumbnailPath(id: string): string {
  return `/api/v1/catalog/materials/${id}/assets/preview/0`;
}

type Raw = Record<string, unknown>;

function object(value: unknown): Raw | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Raw)
    : undefined;
}

// The probe's answer with its rules applied, or none when `enabled` or `available` is missing.
export function readStatus(value: unknown): RecognitionStatus | undefined {
  const raw = object(value);
  if (!raw || typeof raw.enabled !== 'boolean' || typeof raw.available !== 'boolean') {
    return undefined;
  }
  const finite = (field: unknown): field is number =>
    typeof field === 'number' && Number.isFinite(field);
  return {
    enabled: raw.enabled,
    available: raw.available,
    maxBytes:
      finite(raw.maxBytes) && raw.maxBytes > 0
        ? Math.min(raw.maxBytes, maxPhotoBytes)
        : maxPhotoBytes,
    maxRegions:
      finite(raw.maxRegions) && raw.maxRegions >= 1
        ? Math.min(Math.floor(raw.maxRegions), maxRegions)
        : maxRegions,
    ...(finite(raw.indexedCount)
      ? { indexedCount: Math.max(0, Math.floor(raw.indexedCount)) }
      : {}),
    catalogUpdatePending: raw.catalogUpdatePending === true,
  };
}

class InvalidResult extends Error {
  constructor() {
    super('INVALID_RESULT');
  }
}

function reference(value: unknown): MaterialRef {
  const raw = object(value);
  if (!raw || typeof raw.id !== 'string') throw new InvalidResult();
  const id = raw.id.slice(0, 128);
  const code = typeof raw.code === 'string' ? raw.code.slice(0, 160) : '';
  const series = typeof raw.series === 'string' ? raw.series.slice(0, 160) : '';
  if (!idPattern.test(id) || code === '' || series === '') throw new InvalidResult();
  if (raw.thumbnail !== thumbnailPath(id)) throw new InvalidResult();
  return {
    id,
    code,
    series,
    steelPlate: typeof raw.steelPlate === 'string' ? raw.steelPlate.slice(0, 160) : '',
    thumbnail: thumbnailPath(id),
  };
}

function candidate(value: unknown): RecognitionCandidate {
  const own = reference(value);
  const raw = value as Raw;
  const similarity = raw.similarity;
  if (typeof similarity !== 'number' || !Number.isFinite(similarity)) throw new InvalidResult();
  if (similarity < 0 || similarity > 100) throw new InvalidResult();
  const listed = Array.isArray(raw.variants)
    ? raw.variants.slice(0, maxVariants).map(reference)
    : [];
  const seen = new Set<string>();
  const variants = listed.filter((variant) => !seen.has(variant.id) && seen.add(variant.id));
  return { ...own, similarity, variants };
}

function region(value: unknown, position: number): RecognitionRegion {
  const raw = object(value);
  if (!raw || !Array.isArray(raw.bbox) || raw.bbox.length !== 4) throw new InvalidResult();
  const [x, y, width, height] = raw.bbox as unknown[];
  const bbox = normalizeBox({ x, y, width, height }, 0);
  if (!bbox || !Array.isArray(raw.candidates)) throw new InvalidResult();
  const candidates = raw.candidates.slice(0, maxCandidates).map(candidate);
  if (new Set(candidates.map((entry) => entry.id)).size !== candidates.length) {
    throw new InvalidResult();
  }
  return { id: `region-${position}`, bbox, candidates };
}

// All or nothing: the first broken rule rejects the whole answer, so that no partial result is
// ever shown. Fails with INVALID_RESULT.
export function normalizeResult(value: unknown): RecognitionResult {
  const raw = object(value);
  if (!raw || !Array.isArray(raw.regions) || raw.regions.length > maxRegions) {
    throw new InvalidResult();
  }
  const elapsed = raw.elapsedMs;
  return {
    regions: raw.regions.map((entry, index) => region(entry, index + 1)),
    elapsedMs:
      typeof elapsed === 'number' && Number.isFinite(elapsed)
        ? Math.min(maxElapsedMs, Math.max(0, elapsed))
        : 0,
  };
}

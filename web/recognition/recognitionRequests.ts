import {
  getServerBase,
  getSessionToken,
  isLocalDevServer,
  jsonBodyAround,
  sessionExpiredEvent,
  uploadJson,
} from '../core';
import { normalizeBox, type RegionBox } from './regionBox';
import {
  maxAnswerLength,
  maxBase64Length,
  maxRegions,
  normalizeResult,
  readStatus,
  type RecognitionResult,
  type RecognitionStatus,
} from './recognitionResult';

export type RecognitionFailure =
  | 'AUTH_REQUIRED'
  | 'FORBIDDEN'
  | 'TOO_LARGE'
  | 'RATE_LIMIT'
  | 'UNAVAILABLE'
  | 'TIMEOUT'
  | 'NETWORK'
  | 'INVALID_RESULT'
  | 'INVALID_INPUT'
  | 'CANCELLED'
  | 'SCOPE_CHANGED'
  | 'SEARCH_FAILED'
  | 'STATUS_UNAVAILABLE';

export type RecognitionMode = 'auto' | 'whole' | 'manual';

export interface RecognitionSearchInput {
  mime: string;
  dataBase64: string;
  mode: RecognitionMode;
  regions?: readonly RegionBox[];
}

export interface RecognitionSearch {
  promise: Promise<RecognitionResult>;
  cancel: () => void;
}

const searchLimitMs = 180_000;
const photoTypes = ['image/jpeg', 'image/png', 'image/webp'];

function fail(code: RecognitionFailure): Error {
  return new Error(code);
}

function authorization(token: string): Record<string, string> {
  return token === '' ? {} : { authorization: `Bearer ${token}` };
}

// Whether the service can take a search; sent directly, with no time limit of its own and no
// session-expired event. Every failure means the same to the caller: not available.
export async function probeRecognitionStatus(signal: AbortSignal): Promise<RecognitionStatus> {
  const base = getServerBase();
  const token = getSessionToken();
  const response = await fetch(`${base}/recognition/status`, {
    headers: authorization(token),
    signal,
  });
  if (!response.ok) throw fail('STATUS_UNAVAILABLE');
  const body = (await response.json()) as unknown;
  if (getServerBase() !== base || getSessionToken() !== token) throw fail('SCOPE_CHANGED');
  const status = readStatus(body);
  if (!status) throw fail('STATUS_UNAVAILABLE');
  return status;
}

function validInput(input: RecognitionSearchInput): boolean {
  if (!photoTypes.includes(input.mime)) return false;
  if (input.dataBase64 === '' || input.dataBase64.length > maxBase64Length) return false;
  if (input.mode === 'manual') {
    const regions = input.regions ?? [];
    return (
      regions.length >= 1 &&
      regions.length <= maxRegions &&
      regions.every((box) => normalizeBox(box) !== undefined)
    );
  }
  return input.mode === 'auto' || input.mode === 'whole';
}

const statusFailures: Readonly<Record<number, RecognitionFailure>> = {
  401: 'AUTH_REQUIRED',
  403: 'FORBIDDEN',
  413: 'TOO_LARGE',
  429: 'RATE_LIMIT',
  503: 'UNAVAILABLE',
  504: 'TIMEOUT',
};

// One search: the photo goes up once, Base64 in a JSON body, with upload progress; the answer
// is read all or nothing, and only while the server and account are those it started with.
export function startRecognitionSearch(
  input: RecognitionSearchInput,
  onProgress: (percent: number) => void,
): RecognitionSearch {
  const base = getServerBase();
  const token = getSessionToken();
  const controller = new AbortController();
  let cancelled = false;
  const cancel = () => {
    cancelled = true;
    controller.abort();
  };

  const run = async (): Promise<RecognitionResult> => {
    if (!validInput(input)) throw fail('INVALID_INPUT');
    const fields: Record<string, unknown> = { mime: input.mime, dataBase64: '', mode: input.mode };
    if (input.mode === 'manual') fields.regions = input.regions;
    const outcome = await uploadJson({
      url: `${base}/recognition/search`,
      // The photo's 8 MB of Base64 goes into the body as it is, not copied into one JSON text.
      body: jsonBodyAround(fields, 'dataBase64', [input.dataBase64]),
      headers: { 'content-type': 'application/json', ...authorization(token) },
      timeoutMs: searchLimitMs,
      signal: controller.signal,
      onProgress: (percent) => {
        if (!cancelled) onProgress(percent);
      },
    });
    if (cancelled || outcome.kind === 'cancelled') throw fail('CANCELLED');
    if (outcome.kind === 'timeout') throw fail('TIMEOUT');
    if (outcome.kind === 'network') throw fail('NETWORK');
    if (getServerBase() !== base || getSessionToken() !== token) throw fail('SCOPE_CHANGED');
    if (outcome.status < 200 || outcome.status > 299) {
      if (outcome.status === 401 && token !== '') {
        window.dispatchEvent(new Event(sessionExpiredEvent));
      }
      throw fail(statusFailures[outcome.status] ?? 'SEARCH_FAILED');
    }
    if (outcome.text.length > maxAnswerLength) throw fail('INVALID_RESULT');
    try {
      return normalizeResult(JSON.parse(outcome.text));
    } catch {
      throw fail('INVALID_RESULT');
    }
  };
  return { promise: run(), cancel };
}

const messages: Partial<Record<RecognitionFailure, [string, string]>> = {
  AUTH_REQUIRED: ['请重新登录后使用智能搜索。', 'Sign in again to use visual search.'],
  FORBIDDEN: ['当前账号无识别权限。', 'This account cannot use visual search.'],
  TOO_LARGE: ['图片超过允许大小，请选择小于 6 MiB 的图片。', 'Choose an image under 6 MiB.'],
  RATE_LIMIT: ['请求过于频繁，请稍后重试。', 'Too many requests. Try again shortly.'],
  UNAVAILABLE: [
    '本地识别服务未就绪，请启动服务并重试连接。',
    'Local recognition is unavailable. Start the service and retry.',
  ],
  TIMEOUT: [
    '识别超时，可换近照或手动框选后重试。',
    'Search timed out. Try a close-up or select a region.',
  ],
  NETWORK: [
    '网络异常，所选图片已保留，可重试。',
    'Network error. Your selected photo is retained; retry.',
  ],
  INVALID_RESULT: ['识别结果格式无效，请重试。', 'Invalid recognition result. Retry.'],
  INVALID_INPUT: ['图片或框选无效，请重新选择。', 'Invalid image or regions. Select again.'],
};

export function recognitionMessage(failure: unknown, zh: boolean): string {
  const code = failure instanceof Error ? (failure.message as RecognitionFailure) : undefined;
  if (code === 'UNAVAILABLE' && !isLocalDevServer()) {
    return zh
      ? '识别服务暂时不可用，请稍后重试。'
      : 'Recognition is temporarily unavailable. Please retry later.';
  }
  const text = code !== undefined ? messages[code] : undefined;
  if (text) return zh ? text[0] : text[1];
  return zh
    ? '识别未完成，请重试或更换图片。'
    : 'Search did not complete. Retry or choose another image.';
}

import { ApiError } from './apiError';
import { pickText } from './pickText';
import { resolveRequestUrl } from '../server/requestUrl';
import { formatServerMessage, unreachableServerMessage } from './serverMessages';
import { getServerBase, serverGeneration } from '../server/serverAddressStore';
import { getSessionToken } from '../session/sessionStore';
import { untilAborted } from './untilAborted';

export const sessionExpiredEvent = 'talvero:session-expired';

const defaultTimeoutMs = 10_000;

export interface ApiRequestOptions extends Omit<RequestInit, 'headers' | 'body' | 'signal'> {
  headers?: HeadersInit;
  body?: string;
  signal?: AbortSignal;
  timeoutMs?: number;
}

function changedMeanwhile(): ApiError {
  return new ApiError(
    0,
    pickText('服务地址或登录已变化，请重试。', 'Server or account changed. Retry.'),
  );
}

function readBody(status: number, text: string): unknown {
  if (status === 204 || text.trim() === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new ApiError(
      status,
      formatServerMessage(
        undefined,
        status,
        pickText(
          '服务器返回格式错误，请重试。',
          'The server returned an invalid response. Please retry.',
        ),
      ),
    );
  }
}

function bodyMessage(body: unknown): unknown {
  return typeof body === 'object' && body !== null
    ? (body as { message?: unknown }).message
    : undefined;
}

// The single JSON exchange of the client. Answers that arrive after the server, its
// generation or the account changed are refused, so no view applies another account's data.
export async function apiRequest<T = unknown>(
  path: string,
  options: ApiRequestOptions = {},
): Promise<T | undefined> {
  const { headers: givenHeaders, signal: callerSignal, timeoutMs, ...init } = options;
  const headers = new Headers(givenHeaders);
  if (!headers.has('content-type') && init.body !== undefined) {
    headers.set('content-type', 'application/json');
  }
  const token = getSessionToken();
  const sentToken = token !== '' && !headers.has('authorization');
  if (sentToken) headers.set('authorization', `Bearer ${token}`);

  const base = getServerBase();
  const generation = serverGeneration;
  const url = resolveRequestUrl(path, base);

  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs ?? defaultTimeoutMs);
  const forwardAbort = () => controller.abort();
  if (callerSignal?.aborted) controller.abort();
  callerSignal?.addEventListener('abort', forwardAbort, { once: true });

  try {
    let response: Response;
    let body: unknown;
    try {
      response = await untilAborted(
        fetch(url, { ...init, headers, signal: controller.signal }),
        controller.signal,
      );
      if (
        getServerBase() !== base ||
        serverGeneration !== generation ||
        getSessionToken() !== token
      ) {
        throw changedMeanwhile();
      }
      if (response.status === 401 && sentToken) {
        window.dispatchEvent(new Event(sessionExpiredEvent));
      }
      const text =
        response.status === 204 ? '' : await untilAborted(response.text(), controller.signal);
      body = readBody(response.status, text);
    } catch (failure) {
      if (failure instanceof ApiError) throw failure;
      if (timedOut) {
        throw new ApiError(
          0,
          pickText(
            '请求超时，操作结果尚未确认。请重连后核对，不要重复提交。',
            'The request timed out and its outcome is unconfirmed. Reconnect and check before submitting again.',
          ),
        );
      }
      throw new ApiError(0, unreachableServerMessage());
    }
    if (
      getServerBase() !== base ||
      serverGeneration !== generation ||
      (getSessionToken() !== token && response.status !== 401)
    ) {
      throw changedMeanwhile();
    }
    if (!response.ok) {
      throw new ApiError(
        response.status,
        formatServerMessage(
          bodyMessage(body),
          response.status,
          `${response.status} ${response.statusText}`,
        ),
      );
    }
    return body as T | undefined;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', forwardAbort);
  }
}

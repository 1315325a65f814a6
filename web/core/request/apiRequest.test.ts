import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from './apiError';
import { apiRequest, sessionExpiredEvent } from './apiRequest';
import { defaultServerBase } from '../server/buildSettings';
import { setServerAddress } from '../server/serverAddressStore';
import { clearSession, getSessionToken, setSessionToken } from '../session/sessionStore';

const localBase = 'http://127.0.0.1:4000/api/v1';

interface FakeAnswer {
  status?: number;
  statusText?: string;
  body?: string;
}

// A response whose body is read through a function the test can hold back or watch.
function fakeResponse(
  { status = 200, statusText = '', body = '' }: FakeAnswer,
  bodyRead?: Promise<string>,
  text: () => Promise<string> = () => bodyRead ?? Promise.resolve(body),
) {
  return { status, statusText, ok: status >= 200 && status <= 299, text } as unknown as Response;
}

function answerWith(answer: FakeAnswer) {
  const fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(() =>
    Promise.resolve(fakeResponse(answer)),
  );
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

async function failureOf(request: Promise<unknown>): Promise<ApiError> {
  const failure = await request.then(
    () => undefined,
    (error: unknown) => error,
  );
  expect(failure).toBeInstanceOf(ApiError);
  return failure as ApiError;
}

function useEnglish(english: boolean) {
  document.documentElement.lang = english ? 'en' : 'zh-CN';
}

beforeEach(() => {
  useEnglish(false);
});

afterEach(() => {
  vi.useRealTimers();
  setServerAddress(defaultServerBase);
  clearSession();
});

describe('apiRequest headers', () => {
  it.each([
    ['a body without content type', { body: '{}' }, '', 'application/json', null],
    ['no body', {}, '', null, null],
    [
      'a caller-given content type',
      { body: 'a=1', headers: { 'Content-Type': 'text/plain' } },
      '',
      'text/plain',
      null,
    ],
    ['a signed-in request', {}, 'tok-1', null, 'Bearer tok-1'],
    [
      'a caller-given authorization',
      { headers: { Authorization: 'Bearer old' } },
      'tok-1',
      null,
      'Bearer old',
    ],
  ])('sends %s', async (_, options, token, contentType, authorization) => {
    if (token) setSessionToken(token);
    const fetchMock = answerWith({ body: '{}' });
    await apiRequest('/me/session', options);
    const headers = new Headers(fetchMock.mock.calls[0][1]?.headers);
    expect(headers.get('content-type')).toBe(contentType);
    expect(headers.get('authorization')).toBe(authorization);
  });

  it('passes the method and body through to the address below the server base', async () => {
    const fetchMock = answerWith({ body: '{"item":{"id":"o-1"}}' });
    await expect(apiRequest('/orders', { method: 'POST', body: '{"a":1}' })).resolves.toEqual({
      item: { id: 'o-1' },
    });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${defaultServerBase}/orders`);
    expect(init).toMatchObject({ method: 'POST', body: '{"a":1}' });
  });

  it('refuses a path outside the base with a plain failure and sends nothing', async () => {
    const fetchMock = answerWith({ body: '{}' });
    const failure: unknown = await apiRequest('//evil.example/x').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(ApiError);
    expect((failure as Error).message).toBe('CROSS_ORIGIN_API_REQUEST');
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe('apiRequest answers', () => {
  it.each([
    ['204', { status: 204 }],
    ['200 with an empty body', { status: 200, body: '' }],
    ['200 with white space only', { status: 200, body: ' \n\t ' }],
  ])('returns nothing for %s', async (_, answer) => {
    answerWith(answer);
    await expect(apiRequest('/conversations/c-1/seen')).resolves.toBeUndefined();
  });

  it.each([
    ['Chinese', false, '服务器返回格式错误，请重试。'],
    ['English', true, 'The server returned an invalid response. Please retry.'],
  ])('fails a 200 whose body is not JSON with its status (%s)', async (_, english, message) => {
    useEnglish(english);
    answerWith({ status: 200, body: '<html>' });
    const failure = await failureOf(apiRequest('/orders'));
    expect(failure).toMatchObject({ status: 200, message });
  });

  it.each([
    [
      '503 with a message, packaged',
      defaultServerBase,
      { status: 503, body: '{"message":"db down"}' },
      '服务暂时不可用，请稍后重试。',
    ],
    [
      '503 with a message, local',
      localBase,
      { status: 503, body: '{"message":"db down"}' },
      'db down',
    ],
    [
      '502 that is not JSON, packaged',
      defaultServerBase,
      { status: 502, body: '<html>' },
      '服务暂时不可用，请稍后重试。',
    ],
    [
      '403, packaged',
      defaultServerBase,
      { status: 403, body: '{"message":"需要客户账号"}' },
      '当前账号没有此操作权限。',
    ],
    ['403, local', localBase, { status: 403, body: '{"message":"需要客户账号"}' }, '需要客户账号'],
    [
      '400 with a list',
      defaultServerBase,
      { status: 400, body: '{"message":["手机号无效","", 7, "地址过长"]}' },
      '手机号无效；地址过长',
    ],
    [
      '400 with a list of empty texts',
      defaultServerBase,
      { status: 400, statusText: 'Bad Request', body: '{"message":["",""]}' },
      '400 Bad Request',
    ],
    [
      '404 without a message',
      defaultServerBase,
      { status: 404, statusText: 'Not Found', body: '{}' },
      '404 Not Found',
    ],
  ])('words %s', async (_, base, answer, message) => {
    setServerAddress(base);
    answerWith(answer);
    const failure = await failureOf(apiRequest('/orders'));
    expect(failure).toMatchObject({ status: answer.status, message });
  });

  it('translates known server messages in English and joins lists with a Latin semicolon', async () => {
    useEnglish(true);
    answerWith({ status: 400, body: '{"message":["需要客户账号","订单备注过长"]}' });
    const failure = await failureOf(apiRequest('/orders'));
    expect(failure.message).toBe('A customer account is required.; 订单备注过长');
  });
});

describe('apiRequest without a usable answer', () => {
  it.each([
    ['packaged', defaultServerBase, '无法连接服务，请检查网络或连接设置后重试。'],
    [
      'local',
      localBase,
      `连不上本地后端（${localBase}）。请先启动 launchers/start-core-api.sh，再重试。`,
    ],
  ])('reports a failed connection to the %s server as status 0', async (_, base, message) => {
    setServerAddress(base);
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.reject(new TypeError('Failed to fetch'))),
    );
    const failure = await failureOf(apiRequest('/orders'));
    expect(failure).toMatchObject({ status: 0, message });
  });

  it('reports the caller cancelling as unreachable, with status 0', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>(() => {})),
    );
    const controller = new AbortController();
    const request = apiRequest('/orders', { signal: controller.signal });
    controller.abort();
    const failure = await failureOf(request);
    expect(failure).toMatchObject({
      status: 0,
      message: '无法连接服务，请检查网络或连接设置后重试。',
    });
  });

  it.each([
    ['the head', (late: Promise<string>) => late.then((body) => fakeResponse({ body }))],
    ['the body', (late: Promise<string>) => Promise.resolve(fakeResponse({}, late))],
  ])('times out at 10 s waiting for %s, even when the answer comes later', async (_, answer) => {
    vi.useFakeTimers();
    const late = deferred<string>();
    vi.stubGlobal(
      'fetch',
      vi.fn(() => answer(late.promise)),
    );
    const request = apiRequest('/orders', { method: 'POST', body: '{}' });
    const settled = vi.fn();
    request.catch(settled);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    late.resolve('{"item":{"id":"o-1"}}');
    await vi.advanceTimersByTimeAsync(2_000);
    const failure = await failureOf(request);
    expect(failure).toMatchObject({
      status: 0,
      message: '请求超时，操作结果尚未确认。请重连后核对，不要重复提交。',
    });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['success', { body: '{}' }],
    ['an error status', { status: 500, body: '{}' }],
  ])('clears its timer after %s', async (_, answer) => {
    vi.useFakeTimers();
    answerWith(answer);
    await apiRequest('/orders').catch(() => undefined);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('apiRequest while the server or account changes', () => {
  const changed = '服务地址或登录已变化，请重试。';

  it.each([
    ['the server switches', () => setServerAddress(localBase)],
    ['the customer signs in', () => setSessionToken('tok-2')],
    ['the customer signs out', () => clearSession()],
  ])('fails with status 0 when %s before the head arrives', async (_, change) => {
    setSessionToken('tok-1');
    const head = deferred<Response>();
    vi.stubGlobal(
      'fetch',
      vi.fn(() => head.promise),
    );
    const request = apiRequest('/orders');
    change();
    head.resolve(fakeResponse({ status: 401, body: '{}' }));
    expect(await failureOf(request)).toMatchObject({ status: 0, message: changed });
  });

  it.each([
    ['the server switches while a 200 body is read', 0, 200, () => setServerAddress(localBase)],
    ['the customer signs out while a 200 body is read', 0, 200, () => clearSession()],
    ['the server switches while a 401 body is read', 0, 401, () => setServerAddress(localBase)],
    ['the token changes while a 401 body is read', 401, 401, () => clearSession()],
  ])('%s: fails with status %i', async (_, expected, status, change) => {
    setSessionToken('tok-1');
    const body = deferred<string>();
    const text = vi.fn(() => body.promise);
    const response = fakeResponse({ status }, undefined, text);
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve(response)),
    );
    const request = apiRequest('/orders');
    await vi.waitFor(() => expect(text).toHaveBeenCalled());
    change();
    body.resolve('{"message":"请先登录"}');
    const failure = await failureOf(request);
    expect(failure.status).toBe(expected);
    if (expected === 0) expect(failure.message).toBe(changed);
  });
});

describe('apiRequest and the session-expired event', () => {
  it('raises it once, before the body, for a 401 that carried the current token', async () => {
    setSessionToken('tok-1');
    const order: string[] = [];
    const onExpired = () => {
      order.push('event');
      // The workspace ends the session here; the 401 must still stand.
      clearSession();
    };
    window.addEventListener(sessionExpiredEvent, onExpired);
    const response = fakeResponse({ status: 401 }, undefined, () => {
      order.push('body');
      return Promise.resolve('{"message":"请先登录"}');
    });
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve(response)),
    );
    const failure = await failureOf(apiRequest('/me/session'));
    window.removeEventListener(sessionExpiredEvent, onExpired);
    expect(order).toEqual(['event', 'body']);
    expect(failure).toMatchObject({ status: 401, message: '请先登录' });
    expect(getSessionToken()).toBe('');
  });

  it('stays silent for a 401 to a request sent without a token', async () => {
    const onExpired = vi.fn();
    window.addEventListener(sessionExpiredEvent, onExpired);
    answerWith({ status: 401, body: '{"message":"请先登录"}' });
    const failure = await failureOf(apiRequest('/me/session'));
    window.removeEventListener(sessionExpiredEvent, onExpired);
    expect(failure.status).toBe(401);
    expect(onExpired).not.toHaveBeenCalled();
  });
});

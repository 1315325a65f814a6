import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken, type ApiError } from '../core';
import { attachmentProblem, fetchFile, uploadAttachment } from './attachments';

type Listener = (event: ProgressEvent) => void;

// A stand-in for the browser's request object: the test decides what happens to the body.
class FakeRequest {
  static last: FakeRequest | undefined;
  static sent: (string | Blob)[] = [];
  url = '';
  timeout = 0;
  status = 0;
  responseText = '';
  headers: Record<string, string> = {};
  private listeners: Record<string, Listener[]> = {};
  upload = {
    addEventListener: (name: string, listener: Listener) => this.on(`upload:${name}`, listener),
  };

  open(_method: string, url: string) {
    this.url = url;
  }
  setRequestHeader(name: string, value: string) {
    this.headers[name] = value;
  }
  addEventListener(name: string, listener: Listener) {
    this.on(name, listener);
  }
  send(body: string | Blob) {
    FakeRequest.sent.push(body);
    FakeRequest.last = this;
  }
  abort() {
    this.emit('abort');
  }
  private on(name: string, listener: Listener) {
    (this.listeners[name] ??= []).push(listener);
  }
  emit(name: string, event: Partial<ProgressEvent> = {}) {
    for (const listener of this.listeners[name] ?? []) listener(event as ProgressEvent);
  }
  answer(status: number, body: unknown) {
    this.status = status;
    this.responseText = typeof body === 'string' ? body : JSON.stringify(body);
    this.emit('load');
  }
}

const file = () =>
  new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], 'plan.png', { type: 'image/png' });
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

async function started(progress: number[] = []) {
  const upload = uploadAttachment({
    conversationId: 'c-1',
    file: file(),
    text: '见附件',
    clientMessageId: 'id-1',
    onProgress: (percent) => progress.push(percent),
  });
  for (let turn = 0; turn < 5 && !FakeRequest.last; turn++) await tick();
  return { upload, request: FakeRequest.last! };
}

async function failureOf(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (failure) {
    return failure as ApiError;
  }
  throw new Error('expected a failure');
}

beforeEach(() => {
  FakeRequest.last = undefined;
  FakeRequest.sent = [];
  vi.stubGlobal('XMLHttpRequest', FakeRequest);
  setSessionToken('token-1');
});

afterEach(() => {
  clearSession();
  vi.unstubAllGlobals();
});

describe('attachment upload', () => {
  it('sends text and file in one body and reports whole percents', async () => {
    const progress: number[] = [];
    const { upload, request } = await started(progress);
    expect(request.url).toMatch(/\/conversations\/c-1\/attachments\?response=summary$/);
    expect(request.timeout).toBe(60_000);
    expect(request.headers.authorization).toBe('Bearer token-1');
    expect(JSON.parse(await new Response(FakeRequest.sent[0]).text())).toEqual({
      name: 'plan.png',
      mime: 'image/png',
      dataBase64: 'iVBORw==',
      text: '见附件',
      clientMessageId: 'id-1',
    });
    request.emit('upload:progress', { lengthComputable: true, loaded: 1, total: 3 });
    request.emit('upload:progress', { lengthComputable: false, loaded: 2, total: 0 });
    request.emit('upload:progress', { lengthComputable: true, loaded: 3, total: 3 });
    request.answer(200, { item: { id: 'c-1' } });
    await expect(upload).resolves.toEqual({ item: { id: 'c-1' } });
    expect(progress).toEqual([33, 100]);
  });

  it.each([
    [
      'a time-out',
      (r: FakeRequest) => r.emit('timeout'),
      0,
      '附件请求超时，结果尚未确认；请先核对会话再重试。',
    ],
    [
      'an answer for another conversation',
      (r: FakeRequest) => r.answer(200, { item: { id: 'c-2' } }),
      200,
      '附件响应暂时无法读取；请先核对会话再重试。',
    ],
    ['a 413 without a message', (r: FakeRequest) => r.answer(413, ''), 413, '413'],
    [
      'a refusal with its message',
      (r: FakeRequest) => r.answer(400, { message: '附件内容与类型不符' }),
      400,
      '附件内容与类型不符',
    ],
  ])('fails on %s', async (_, happen, status, message) => {
    const { upload, request } = await started();
    happen(request);
    const failure = await failureOf(upload);
    expect([failure.status, failure.message]).toEqual([status, message]);
  });

  it('sends nothing when the customer signs out while the file is read', async () => {
    const upload = uploadAttachment({
      conversationId: 'c-1',
      file: file(),
      text: '',
      clientMessageId: 'id-2',
    });
    clearSession();
    const failure = await failureOf(upload);
    expect(failure.status).toBe(401);
    expect(FakeRequest.sent).toEqual([]);
  });
});

describe('picked files', () => {
  it.each([
    ['image/png', 6 * 1024 * 1024, undefined],
    ['image/jpeg', 6 * 1024 * 1024 + 1, 'TOO_LARGE'],
    ['application/pdf', 12 * 1024 * 1024, undefined],
    ['application/pdf', 12 * 1024 * 1024 + 1, 'TOO_LARGE'],
    ['image/gif', 10, 'UNSUPPORTED_TYPE'],
    ['', 10, 'UNSUPPORTED_TYPE'],
  ])('%s of %d bytes: %s', (type, size, problem) => {
    expect(attachmentProblem({ type, size })).toBe(problem);
  });
});

describe('file cache', () => {
  it('fetches a file once per session, and again under another session', async () => {
    const fetchStub = vi.fn(() =>
      Promise.resolve(
        new Response(JSON.stringify({ name: 'a.png', mime: 'image/png', dataBase64: 'AA==' })),
      ),
    );
    vi.stubGlobal('fetch', fetchStub);
    await fetchFile('f-1');
    await fetchFile('f-1');
    expect(fetchStub).toHaveBeenCalledTimes(1);
    setSessionToken('token-2');
    await fetchFile('f-1');
    expect(fetchStub).toHaveBeenCalledTimes(2);
  });
});

import {
  ApiError,
  apiRequest,
  fileCacheKey,
  formatServerMessage,
  getServerBase,
  getSessionToken,
  jsonBodyWithFile,
  pickText,
  readCachedFile,
  serverGeneration,
  sessionExpiredEvent,
  storeCachedFile,
  unreachableServerMessage,
  uploadJson,
  type FileRecord,
} from '../core';
import { saveFile } from '../host/saveFile';

const uploadLimitMs = 60_000;
const releaseSavedAfterMs = 8_000;

export const attachmentTypes = ['image/png', 'image/jpeg', 'image/webp', 'application/pdf'];
export const maxImageBytes = 6 * 1024 * 1024;
export const maxPdfBytes = 12 * 1024 * 1024;

// Why a picked file cannot be sent, before anything is read of it.
export function attachmentProblem(file: {
  type: string;
  size: number;
}): 'UNSUPPORTED_TYPE' | 'TOO_LARGE' | undefined {
  if (!attachmentTypes.includes(file.type)) return 'UNSUPPORTED_TYPE';
  const limit = file.type === 'application/pdf' ? maxPdfBytes : maxImageBytes;
  return file.size > limit ? 'TOO_LARGE' : undefined;
}

export function attachmentProblemText(
  problem: 'UNSUPPORTED_TYPE' | 'TOO_LARGE',
  file: { type: string },
  zh: boolean,
): string {
  if (problem === 'UNSUPPORTED_TYPE') {
    return zh
      ? '只能发送 png、jpg、webp 图片或 PDF 文件。'
      : 'Only png, jpg or webp pictures and PDF files can be sent.';
  }
  return file.type === 'application/pdf'
    ? zh
      ? 'PDF 文件最大 12MB，请压缩后再发送。'
      : 'PDF files can be at most 12MB. Compress it and send again.'
    : zh
      ? '图片最大 6MB，请压缩后再发送。'
      : 'Pictures can be at most 6MB. Compress it and send again.';
}

function attachmentAccepted(body: unknown, conversationId: string): boolean {
  const id = (body as { item?: { id?: unknown } } | undefined)?.item?.id;
  return id === conversationId;
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export interface AttachmentUpload {
  conversationId: string;
  file: File;
  text: string;
  clientMessageId: string;
  onProgress?: (percent: number) => void;
  signal?: AbortSignal;
}

// Text and file go to the server in one JSON body, sent from its pieces, with progress and a
// 60 s limit. Nothing is sent when the account or server changed while the file was being read.
export async function uploadAttachment(upload: AttachmentUpload): Promise<unknown> {
  const token = getSessionToken();
  const base = getServerBase();
  const generation = serverGeneration;
  const changedSince = () =>
    getSessionToken() !== token || getServerBase() !== base || serverGeneration !== generation;
  let body: Blob;
  try {
    body = await jsonBodyWithFile(
      {
        name: upload.file.name,
        mime: upload.file.type,
        text: upload.text,
        clientMessageId: upload.clientMessageId,
      },
      'dataBase64',
      upload.file,
    );
  } catch {
    throw new ApiError(
      0,
      pickText('读取文件失败，请重试。', 'Could not read the file. Please retry.'),
    );
  }
  if (changedSince()) {
    throw new ApiError(
      401,
      pickText(
        '登录或服务已变化，附件未发送；请重新打开会话。',
        'Your account or server changed. The attachment was not sent; reopen the conversation.',
      ),
    );
  }
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token !== '') headers.authorization = `Bearer ${token}`;
  const outcome = await uploadJson({
    url: `${base}/conversations/${encodeURIComponent(upload.conversationId)}/attachments?response=summary`,
    body,
    headers,
    timeoutMs: uploadLimitMs,
    signal: upload.signal,
    onProgress: (percent) => {
      if (getSessionToken() === token) upload.onProgress?.(percent);
    },
  });
  switch (outcome.kind) {
    case 'timeout':
      throw new ApiError(
        0,
        pickText(
          '附件请求超时，结果尚未确认；请先核对会话再重试。',
          'The attachment request timed out and may still have completed. Check the conversation before retrying.',
        ),
      );
    case 'cancelled':
      throw new ApiError(
        0,
        pickText('上传已取消，结果尚未确认。', 'Upload cancelled; its outcome is unconfirmed.'),
      );
    case 'network':
      throw new ApiError(0, unreachableServerMessage());
  }
  if (changedSince()) {
    throw new ApiError(
      0,
      pickText('服务地址或登录已变化，请重试。', 'Server or account changed. Retry.'),
    );
  }
  const answer = parsed(outcome.text);
  if (outcome.status >= 200 && outcome.status < 300) {
    if (attachmentAccepted(answer, upload.conversationId)) return answer;
    throw new ApiError(
      outcome.status,
      pickText(
        '附件响应暂时无法读取；请先核对会话再重试。',
        'The attachment response could not be read. Check the conversation before retrying.',
      ),
    );
  }
  if (outcome.status === 401 && token !== '') window.dispatchEvent(new Event(sessionExpiredEvent));
  const message = (answer as { message?: unknown } | undefined)?.message;
  throw new ApiError(outcome.status, formatServerMessage(message, outcome.status));
}

// A file's content, from the session's cache when it has been fetched before.
export async function fetchFile(fileId: string): Promise<FileRecord> {
  const key = fileCacheKey(getSessionToken(), fileId);
  const cached = readCachedFile(key);
  if (cached) return cached;
  const record = await apiRequest<FileRecord>(`/files/${encodeURIComponent(fileId)}`);
  if (!record || typeof record.dataBase64 !== 'string') throw new Error('FILE_UNREADABLE');
  storeCachedFile(key, record);
  return record;
}

export function saveFileRecord(record: FileRecord): void {
  const binary = atob(record.dataBase64);
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  saveFile(
    new Blob([bytes], { type: record.mime }),
    record.name || 'attachment',
    releaseSavedAfterMs,
  );
}

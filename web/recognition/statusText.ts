import { isLocalDevServer } from '../core';
import type { RecognitionStatus } from './recognitionResult';

// The status line: probing, ready, or why not, worded for developers on the local server.
export function statusText(
  probing: boolean,
  status: RecognitionStatus | undefined,
  zh: boolean,
): string {
  const local = isLocalDevServer();
  if (probing) return zh ? '检查识别服务…' : 'Checking recognition service…';
  if (status?.available) {
    if (!local)
      return zh
        ? '识别服务已就绪，可选择照片开始。'
        : 'Recognition is ready. Choose a photo to begin.';
    const count = status.indexedCount;
    if (zh) return `本地测试识别已就绪${count === undefined ? '' : ` · 索引 ${count} 条有图记录`}`;
    return `Local recognition ready${count === undefined ? '' : ` · ${count} indexed records`}`;
  }
  if (status?.catalogUpdatePending) {
    if (local) {
      return zh
        ? '识别索引与当前资料不一致，请管理员同步索引。'
        : 'The index differs from the current catalogue. Ask an administrator to sync it.';
    }
    return zh
      ? '识别资料正在更新，请稍后重试。'
      : 'Recognition data is being updated. Please retry later.';
  }
  if (local) {
    return zh
      ? '识别服务未就绪，请启动电脑端识别服务并重试。'
      : 'Recognition unavailable. Start the local service and retry.';
  }
  return zh
    ? '识别服务暂时不可用，请稍后重试。'
    : 'Recognition is temporarily unavailable. Please retry later.';
}

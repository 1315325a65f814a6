import { useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  getServerBase,
  getSessionToken,
  isLocalDevServer,
  pickText,
  useAccountScope,
  useCursorPager,
  type CursorPager,
} from '../core';

export interface Notification {
  id: string;
  title: string;
  body: string;
  at: string;
  read: boolean;
  orderId?: string;
}

export type ReadFilter = 'all' | 'unread' | 'read';

interface Counts {
  unread: number;
}

export interface NotificationList extends CursorPager<Notification, Counts> {
  unread: number;
  busy: boolean;
  // One notification by id, or all of them without one.
  mark: (id?: string) => void;
}

function readUnread(answer: unknown): Counts {
  const unread = (answer as { unread?: unknown } | undefined)?.unread;
  return { unread: typeof unread === 'number' && unread >= 0 ? Math.floor(unread) : 0 };
}

// Order ids are left out of a title before it is shown and translated.
export function shownTitle(title: string): string {
  return title
    .replace(/order-[\w-]+/g, '')
    .replace(/\s{2,}/g, ' ')
    .trim();
}

const keeps: Record<ReadFilter, (read: boolean) => boolean> = {
  all: () => true,
  unread: (read) => !read,
  read: (read) => read,
};

// The customer's progress notifications, fifty a page, with marking read: one mark at a time,
// dropping any read in flight and followed by its own re-read.
export function useNotificationList(onAuthFail: (failure: unknown) => boolean): NotificationList {
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const markGenerationRef = useRef(0);
  const scope = useAccountScope();
  const pager = useCursorPager<Notification, Counts>({
    endpoint: '/me/notifications',
    listName: 'notifications',
    filterKey: 'status',
    busy,
    readExtra: readUnread,
    noPageNotice: (answer) => {
      const paged = typeof answer === 'object' && answer !== null && 'page' in answer;
      if (paged) return pickText('读取通知失败，请重试。', 'Could not load notices. Please retry.');
      return isLocalDevServer()
        ? pickText(
            '服务器尚未支持通知分页，请更新后端。',
            'This server does not support notice pagination. Please update the backend.',
          )
        : pickText(
            '服务暂时不可用，请稍后重试。',
            'The service is temporarily unavailable. Please retry later.',
          );
    },
    onFailure: (failure) => void onAuthFail(failure),
  });

  const mark = (id?: string) => {
    if (busyRef.current || pager.loading || !scope.valid()) return;
    const base = getServerBase();
    const token = getSessionToken();
    const { filter } = pager;
    busyRef.current = true;
    setBusy(true);
    markGenerationRef.current += 1;
    const generation = markGenerationRef.current;
    pager.abandon();
    const current = () =>
      generation === markGenerationRef.current &&
      scope.valid() &&
      getServerBase() === base &&
      getSessionToken() === token;
    const path = id
      ? `/me/notifications/${encodeURIComponent(id)}/read?response=summary`
      : '/me/notifications/seen?response=summary';
    apiRequest<{ unread?: unknown }>(path, { method: 'POST', body: '{}' })
      .then(
        (answer) => {
          if (!current()) return;
          if (typeof answer !== 'object' || answer === null) {
            pager.fail(
              new Error('MARK_UNREADABLE'),
              pickText(
                '标记已读失败，通知已保留，请重试。',
                'Could not mark as read. Notices were kept; please retry.',
              ),
            );
            return;
          }
          const keep = keeps[(filter as ReadFilter) in keeps ? (filter as ReadFilter) : 'all'];
          const unread = readUnread(answer).unread;
          pager.edit(({ items, total }) => {
            const marked = items.map((item) =>
              !id || item.id === id ? { ...item, read: true } : item,
            );
            const kept = marked.filter((item) => keep(item.read));
            const left =
              !id && filter === 'unread' && unread === 0
                ? 0
                : Math.max(0, total - (items.length - kept.length));
            return { items: kept, total: left, extra: { unread } };
          });
          // The mark's own re-read: its answer replaces the local result.
          pager.reload();
        },
        (failure: unknown) => {
          if (current()) pager.fail(failure);
        },
      )
      .finally(() => {
        if (generation !== markGenerationRef.current) return;
        busyRef.current = false;
        setBusy(false);
      });
  };

  return { ...pager, unread: pager.extra?.unread ?? 0, busy, mark };
}

import { useState } from 'preact/hooks';
import { maxListQueryLength, useScrollMemory } from '../core';
import { TimeStamp, useLanguage } from '../i18n';
import { CursorPageControls } from '../ui';
import { shownTitle, type NotificationList } from './notificationList';

export interface NotificationsPaneProps {
  list: NotificationList;
  onOrders: () => void;
}

const filters = [
  { value: 'all', zh: '全部', en: 'All' },
  { value: 'unread', zh: '未读', en: 'Unread' },
  { value: 'read', zh: '已读', en: 'Read' },
] as const;

// The progress notices: searchable, filtered by read state, marked read one by one or all.
// Opening them never marks anything read.
export function NotificationsPane({ list, onOrders }: NotificationsPaneProps) {
  const zh = useLanguage() === 'zh';
  const language = zh ? 'zh' : 'en';
  const [element, setElement] = useState<HTMLElement | null>(null);
  const key = JSON.stringify([
    'notifications',
    list.query,
    list.filter,
    list.cursors.length,
    list.cursors.at(-1),
  ]);
  useScrollMemory(key, list.loaded && !list.loading, element);
  const halted = list.busy || list.loading;

  return (
    <section class="notifications-pane" aria-busy={halted}>
      <header class="pane-heading">
        <h2>{zh ? '进度通知' : 'Progress notices'}</h2>
        {list.unread > 0 && (
          <>
            <span class="badge" aria-label={zh ? `${list.unread} 条未读` : `${list.unread} unread`}>
              {list.unread}
            </span>
            <button type="button" class="link-button" disabled={halted} onClick={() => list.mark()}>
              {zh ? '全部标为已读' : 'Mark all read'}
            </button>
          </>
        )}
      </header>
      <div class="pane-filters">
        <input
          type="search"
          aria-label={zh ? '搜索通知' : 'Search notices'}
          placeholder={zh ? '搜索订单进度或通知内容' : 'Search updates or notices'}
          maxLength={maxListQueryLength}
          value={list.query}
          disabled={list.busy}
          onInput={(event) => list.changeQuery(event.currentTarget.value)}
        />
        <select
          aria-label={zh ? '通知状态' : 'Notice status'}
          value={list.filter}
          disabled={list.busy}
          onChange={(event) => list.changeFilter(event.currentTarget.value)}
        >
          {filters.map((entry) => (
            <option key={entry.value} value={entry.value}>
              {zh ? entry.zh : entry.en}
            </option>
          ))}
        </select>
      </div>
      <CursorPageControls
        pager={list}
        refreshLabel={zh ? '刷新通知' : 'Refresh notices'}
        busy={list.busy}
      />
      <p class="small-print">
        {zh
          ? '全部标为已读包含当前页以外的通知；打开页面不会自动标已读。'
          : 'Mark all read includes notices outside this page. Opening this page does not mark them read.'}
      </p>
      {list.notice !== '' && (
        <p class="notice" role="alert">
          {list.notice}
        </p>
      )}
      {list.loading && <p role="status">{zh ? '读取进度通知…' : 'Loading notices…'}</p>}
      <ul ref={setElement} class="notice-list">
        {list.items.map((item) => (
          <li key={item.id} class={item.read ? 'notice-row' : 'notice-row notice-unread'}>
            <strong>{shownTitle(item.title)}</strong>
            <TimeStamp value={item.at} language={language} />
            <p>{item.body}</p>
            <div class="actions">
              {item.orderId && (
                <button type="button" class="link-button" onClick={onOrders}>
                  {zh ? '查看订单' : 'View orders'}
                </button>
              )}
              {!item.read && (
                <button
                  type="button"
                  class="link-button"
                  disabled={halted}
                  onClick={() => list.mark(item.id)}
                >
                  {zh ? '标为已读' : 'Mark read'}
                </button>
              )}
            </div>
          </li>
        ))}
      </ul>
      {list.loaded && !list.loading && list.items.length === 0 && (
        <p>
          {zh
            ? '还没有进度通知。下单后，排产、生产、质检、发货等每次阶段变化都会出现在这里。'
            : 'No notices yet. Once an order exists, every stage change — scheduling, production, QC, dispatch — shows up here.'}
        </p>
      )}
    </section>
  );
}

import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  MaterialDetailDialog,
  readCatalogItems,
  SelectionListView,
  type CatalogItem,
} from '../catalog';
import {
  apiRequest,
  getSessionToken,
  isAccessRevoked,
  isLocalDevServer,
  isTransientFailure,
  loadFailureMessage,
  pickText,
  useAccountScope,
  usePollingLoop,
} from '../core';
import { useLanguage } from '../i18n';
import { OrdersPane } from '../orders';
import { CustomerQuotesPane } from '../quotes';
import { useNotificationList } from './notificationList';
import { NotificationsPane } from './NotificationsPane';
import { avatarLetter, readOverview, type AccountOverview } from './overview';

export type AccountPane =
  'overview' | 'orders' | 'quotes' | 'notifications' | 'favorites' | 'views';

export interface AccountViewProps {
  pane: AccountPane;
  onPaneChange: (pane: AccountPane) => void;
  onAuthFail: (failure: unknown) => boolean;
}

const refreshMs = 10_000;

const paneNames: readonly { pane: AccountPane; zh: string; en: string }[] = [
  { pane: 'overview', zh: '概览', en: 'Overview' },
  { pane: 'orders', zh: '订单', en: 'Orders' },
  { pane: 'quotes', zh: '询价', en: 'Inquiries' },
  { pane: 'notifications', zh: '通知', en: 'Notices' },
  { pane: 'favorites', zh: '收藏', en: 'Saved' },
  { pane: 'views', zh: '足迹', en: 'Recent' },
];

interface Identity {
  displayName: string;
  id: string;
}

function readIdentity(value: unknown): Identity {
  const raw = (value ?? {}) as { displayName?: unknown; id?: unknown };
  return {
    displayName: typeof raw.displayName === 'string' ? raw.displayName : '',
    id: typeof raw.id === 'string' ? raw.id : '',
  };
}

// The customer's own section: the profile head, five count tiles and six panes, the summary
// read strictly and kept current every 10 s with the notifications.
export function AccountView({ pane, onPaneChange, onAuthFail }: AccountViewProps) {
  const zh = useLanguage() === 'zh';
  const scope = useAccountScope();
  const [overview, setOverview] = useState<AccountOverview | undefined>(undefined);
  const [identity, setIdentity] = useState<Identity | undefined>(undefined);
  const [catalog, setCatalog] = useState<CatalogItem[]>([]);
  const [message, setMessage] = useState('');
  const [denied, setDenied] = useState(false);
  const [opened, setOpened] = useState<CatalogItem | undefined>(undefined);
  const [highlight, setHighlight] = useState<string | undefined>(undefined);
  const [setUpFor, setSetUpFor] = useState(scope.key);
  const generationRef = useRef(0);
  const aliveRef = useRef(true);
  const overviewRef = useRef(overview);
  const notifications = useNotificationList(onAuthFail);
  useLayoutEffect(() => {
    overviewRef.current = overview;
  });

  const load = async () => {
    if (!scope.valid()) return;
    generationRef.current += 1;
    const generation = generationRef.current;
    const token = getSessionToken();
    const applies = () =>
      aliveRef.current &&
      scope.valid() &&
      generation === generationRef.current &&
      getSessionToken() === token;
    try {
      const [summary, library, session] = await Promise.all([
        apiRequest('/me/overview?summary=true'),
        apiRequest<{ items?: unknown }>('/catalog/library'),
        apiRequest('/me/session'),
      ]);
      if (!applies()) return;
      const read = readOverview(summary);
      if (!read) {
        throw new Error(
          isLocalDevServer()
            ? pickText(
                '服务器尚未支持账户概览摘要，请更新后端。',
                'Update the server to enable account overview summaries.',
              )
            : pickText(
                '账户概览暂时不可用，请稍后重试。',
                'Your account overview is temporarily unavailable. Please retry later.',
              ),
        );
      }
      setMessage('');
      setDenied(false);
      setOverview(read);
      setCatalog(readCatalogItems(library?.items));
      setIdentity(readIdentity(session));
    } catch (failure) {
      if (!applies() || onAuthFail(failure)) return;
      const transient = isTransientFailure(failure);
      if (!transient) {
        setOverview(undefined);
        setIdentity(undefined);
        setCatalog([]);
        setOpened(undefined);
      }
      setDenied(isAccessRevoked(failure));
      setMessage(loadFailureMessage(failure, transient && overviewRef.current !== undefined));
    }
  };

  useLayoutEffect(() => {
    aliveRef.current = true;
    return () => {
      aliveRef.current = false;
    };
  }, []);

  // Another account: nothing of the previous one stays, and the new one is read at once.
  useLayoutEffect(() => {
    if (setUpFor === scope.key) return;
    setSetUpFor(scope.key);
    setOverview(undefined);
    setIdentity(undefined);
    setCatalog([]);
    setOpened(undefined);
    setHighlight(undefined);
    setMessage('');
    setDenied(false);
    void load();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per account
  }, [scope]);

  const reload = usePollingLoop(load, refreshMs);
  usePollingLoop(() => {
    if (!notifications.loading) notifications.refresh();
  }, refreshMs);

  if (!scope.valid() || setUpFor !== scope.key) {
    return (
      <p role="status" aria-busy="true">
        {zh ? '正在切换账号资料…' : 'Loading this account…'}
      </p>
    );
  }

  if (denied) {
    return (
      <div class="account-view">
        <p class="notice" role="alert">
          {message}
        </p>
        <button type="button" class="ghost-button" onClick={reload}>
          {zh ? '重新读取账户资料' : 'Reload account'}
        </button>
      </div>
    );
  }

  const name = identity?.displayName ?? '';
  const count = (value: number | undefined) => (overview ? String(value) : '—');
  const tiles: { value: string; zh: string; en: string; pane: AccountPane }[] = [
    { value: count(overview?.orderCount), zh: '我的订单', en: 'My orders', pane: 'orders' },
    { value: count(overview?.quoteCount), zh: '询价报价', en: 'Inquiries', pane: 'quotes' },
    {
      value: String(notifications.unread),
      zh: '未读通知',
      en: 'Unread notices',
      pane: 'notifications',
    },
    {
      value: count(overview?.favoriteCount),
      zh: '我的收藏',
      en: 'Saved materials',
      pane: 'favorites',
    },
    { value: count(overview?.viewCount), zh: '浏览足迹', en: 'Recently viewed', pane: 'views' },
  ];
  const latest = overview?.latestOrder;

  return (
    <div class="account-view">
      <header class="account-head">
        <span class="account-avatar" aria-hidden="true" data-no-i18n>
          {avatarLetter(name, latest?.company)}
        </span>
        <div>
          <h1>
            {name !== '' ? (
              <span data-no-i18n>{name}</span>
            ) : zh ? (
              '未命名客户'
            ) : (
              'Unnamed customer'
            )}
          </h1>
          <p class="lead">{zh ? '我的选材与服务' : 'My materials and service'}</p>
        </div>
        <button type="button" class="ghost-button" onClick={reload}>
          {zh ? '重新读取账户资料' : 'Reload account'}
        </button>
      </header>
      <div class="account-tiles">
        {tiles.map((tile) => (
          <button
            key={tile.pane}
            type="button"
            class="account-tile"
            onClick={() => onPaneChange(tile.pane)}
          >
            <strong>{tile.value}</strong>
            <span>{zh ? tile.zh : tile.en}</span>
          </button>
        ))}
      </div>
      <nav class="account-panes" aria-label={zh ? '账户内容' : 'Account sections'}>
        {paneNames.map((entry) => (
          <button
            key={entry.pane}
            type="button"
            aria-current={pane === entry.pane ? 'page' : undefined}
            onClick={() => onPaneChange(entry.pane)}
          >
            {zh ? entry.zh : entry.en}
          </button>
        ))}
      </nav>
      {message !== '' && (
        <p class="notice" role="alert">
          {message}
        </p>
      )}
      {pane === 'overview' && (
        <div class="account-cards">
          <section class="account-card">
            <header>
              <h2>{zh ? '最近订单' : 'Latest order'}</h2>
              <button type="button" class="link-button" onClick={() => onPaneChange('orders')}>
                {zh ? '全部订单 →' : 'All orders →'}
              </button>
            </header>
            {latest ? (
              <>
                <p class="account-stage">{latest.stageLabel}</p>
                <p>
                  {zh
                    ? '查看生产与交付进度，详细信息以客服确认为准。'
                    : 'Track production and delivery. Confirm details with your advisor.'}
                </p>
                <button type="button" class="ghost-button" onClick={() => onPaneChange('orders')}>
                  {zh ? '查看订单进度' : 'View order progress'}
                </button>
              </>
            ) : (
              <p>
                {overview
                  ? zh
                    ? '还没有订单，选材后可提交给客服。'
                    : 'No orders yet. Choose materials and contact your advisor.'
                  : zh
                    ? '正在读取订单概览…'
                    : 'Loading your overview…'}
              </p>
            )}
          </section>
          <section class="account-card">
            <header>
              <h2>{zh ? '服务提醒' : 'Service updates'}</h2>
              <button
                type="button"
                class="link-button"
                onClick={() => onPaneChange('notifications')}
              >
                {zh ? '查看通知 →' : 'View notices →'}
              </button>
            </header>
            <p>
              <strong>{notifications.unread}</strong>
              {zh ? '条未读通知' : ' unread notices'}
            </p>
            <p class="small-print">
              {zh
                ? '订单阶段变化和处理进度集中在通知中，不会打开即标为已读。'
                : 'Order and service updates stay in your inbox until you mark them read.'}
            </p>
          </section>
        </div>
      )}
      {/* A pane chosen from the account menu takes the focus on its own heading. */}
      <div class="account-pane" data-landing>
        {pane === 'orders' && <OrdersPane onAuthFail={onAuthFail} initialOrderId={highlight} />}
        {pane === 'quotes' && (
          <CustomerQuotesPane
            onAuthFail={onAuthFail}
            onCreatedOrder={(orderId) => {
              if (!scope.valid()) return;
              setHighlight(orderId);
              onPaneChange('orders');
            }}
          />
        )}
        {pane === 'notifications' && (
          <NotificationsPane list={notifications} onOrders={() => onPaneChange('orders')} />
        )}
        {(pane === 'favorites' || pane === 'views') && (
          <SelectionListView
            key={pane}
            kind={pane}
            surfaces={catalog}
            onAuthFail={onAuthFail}
            onOpen={(id) => setOpened(catalog.find((item) => item.id === id))}
          />
        )}
      </div>
      {opened && (
        <MaterialDetailDialog
          surface={opened}
          onClose={() => setOpened(undefined)}
          onAdded={() => undefined}
          onAuthFail={onAuthFail}
        />
      )}
    </div>
  );
}

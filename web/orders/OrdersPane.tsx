import { Fragment } from 'preact';
import { useState } from 'preact/hooks';
import { isLocalDevServer, pickText, useCursorPager, useScrollMemory } from '../core';
import { formatDate, useLanguage } from '../i18n';
import { CursorPageControls } from '../ui';
import { productionStages, stageTrack, type Logistics } from './stages';

export interface Order {
  id: string;
  company?: string;
  stageLabel?: string;
  logistics?: Partial<Logistics>;
  timeline?: { at?: string; actorName?: string; note?: string }[];
}

export interface OrdersPaneProps {
  onAuthFail: (failure: unknown) => boolean;
  initialOrderId?: string;
}

function OrderCard({ order, current, zh }: { order: Order; current: boolean; zh: boolean }) {
  const language = zh ? 'zh' : 'en';
  const stage = order.stageLabel ?? '';
  const track = stageTrack(stage);
  const timeline = Array.isArray(order.timeline) ? order.timeline : [];
  return (
    <article
      class={current ? 'order-card current' : 'order-card'}
      aria-current={current || undefined}
    >
      <header>
        <h3 data-no-i18n>{order.company || (zh ? '我的订单' : 'My order')}</h3>
        <span class={`order-stage status-${stage}`}>{stage}</span>
      </header>
      <p>
        {zh ? '订单号' : 'Order'} <span data-no-i18n>{order.id}</span>
      </p>
      <ol class="order-track" aria-label={zh ? '生产阶段' : 'Production stages'}>
        {productionStages.map((entry, index) => (
          <li
            key={entry.label}
            class={`tone-${entry.tone}${track[index] === 'done' ? ' pipeline-done' : ''}${track[index] === 'current' ? ' pipeline-current' : ''}`}
            aria-current={track[index] === 'current' ? 'step' : undefined}
          >
            {entry.label}
          </li>
        ))}
      </ol>
      <p class="order-logistics">
        {order.logistics?.carrier ? (
          <>
            {/* Entered by service as they wrote it: never translated. */}
            <span data-no-i18n>{order.logistics.carrier}</span>
            {' · '}
            {order.logistics.trackingNo ? (
              <span data-no-i18n>{order.logistics.trackingNo}</span>
            ) : zh ? (
              '单号待补'
            ) : (
              'tracking pending'
            )}
          </>
        ) : zh ? (
          '物流信息待客服录入'
        ) : (
          'Logistics will be added by the advisor'
        )}
      </p>
      <details>
        <summary>
          {zh ? `进度记录（${timeline.length}）` : `Progress log (${timeline.length})`}
        </summary>
        <ul class="order-timeline">
          {timeline.map((entry, index) => (
            <li key={index}>
              {[formatDate(entry.at ?? '', language), entry.actorName ?? '', entry.note ?? ''].map(
                (piece, at) => (
                  <Fragment key={at}>
                    {at > 0 && ' · '}
                    {piece}
                  </Fragment>
                ),
              )}
            </li>
          ))}
        </ul>
      </details>
    </article>
  );
}

// The customer's orders, fifty a page, each with where it stands among the eight stages.
export function OrdersPane({ onAuthFail, initialOrderId }: OrdersPaneProps) {
  const zh = useLanguage() === 'zh';
  const pager = useCursorPager<Order>({
    endpoint: '/orders',
    listName: 'customer-orders',
    filterKey: 'status',
    startAtFirstPage: initialOrderId !== undefined,
    noPageNotice: () =>
      isLocalDevServer()
        ? pickText(
            '服务器尚未支持订单分页，请更新后端。',
            'Update the server to enable order pagination.',
          )
        : pickText(
            '订单服务暂时不可用，请稍后重试。',
            'Orders are temporarily unavailable. Please retry later.',
          ),
    onFailure: (failure) => void onAuthFail(failure),
  });
  const [list, setList] = useState<HTMLElement | null>(null);
  const key = JSON.stringify(['customer-orders', pager.cursors.length, pager.cursors.at(-1)]);
  useScrollMemory(key, pager.loaded && !pager.loading, list);

  return (
    <section class="orders-pane" aria-busy={pager.loading}>
      <h2>{zh ? '订单进度' : 'Order progress'}</h2>
      <CursorPageControls
        pager={pager}
        refreshLabel={zh ? '刷新订单' : 'Refresh orders'}
        pageLabel={(page, total) =>
          zh ? `第 ${page} 页 · 共 ${total} 条` : `Page ${page} · ${total} orders`
        }
      />
      {pager.notice !== '' && (
        <p class="notice" role="alert">
          {pager.notice}
        </p>
      )}
      {pager.loading && <p role="status">{zh ? '正在读取订单…' : 'Loading orders…'}</p>}
      {pager.loaded && !pager.loading && pager.items.length === 0 && (
        <p>
          {zh
            ? '暂无订单。询价确认后可在这里查看进度。'
            : 'No orders yet. Confirmed quotes can be tracked here.'}
        </p>
      )}
      <div ref={setList} class="order-list">
        {pager.items.map((order) => (
          <OrderCard key={order.id} order={order} current={order.id === initialOrderId} zh={zh} />
        ))}
      </div>
    </section>
  );
}

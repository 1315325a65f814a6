import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  errorStatus,
  fetchAuthSession,
  getServerBase,
  getSessionToken,
  isLocalDevServer,
  maxListQueryLength,
  pickText,
  useAccountScope,
  useCursorPager,
  useScrollMemory,
} from '../core';
import { useLanguage } from '../i18n';
import { CursorPageControls, ModalDialog } from '../ui';
import {
  hiddenNotes,
  quoteStatuses,
  readQuoteRecord,
  statusLabel,
  type QuoteDecision,
  type QuoteEntry,
  type QuoteRecord,
} from './quoteRecord';

export interface CustomerQuotesPaneProps {
  onAuthFail: (failure: unknown) => boolean;
  onCreatedOrder?: (orderId: string) => void;
}

interface Owner {
  id: string | undefined;
  error: string;
}

interface Detail {
  item: QuoteRecord | undefined;
  fresh: boolean;
  loading: boolean;
  error: string;
}

const noDetail: Detail = { item: undefined, fresh: false, loading: false, error: '' };

function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}

const hidingStatuses = new Set([401, 403, 404]);

// The customer's inquiries and quotes: a searchable list, one quote's detail with its history,
// and a decision on a sent quote, always confirmed in a separate dialog.
export function CustomerQuotesPane({ onAuthFail, onCreatedOrder }: CustomerQuotesPaneProps) {
  const zh = useLanguage() === 'zh';
  const scope = useAccountScope();
  const [owner, setOwner] = useState<Owner>({ id: undefined, error: '' });
  const [selected, setSelected] = useState<string | undefined>(undefined);
  const [detail, setDetail] = useState<Detail>(noDetail);
  const [pending, setPending] = useState<{ id: string; decision: QuoteDecision } | undefined>();
  const [submitting, setSubmitting] = useState(false);
  const [outcome, setOutcome] = useState<{ text: string; orderId: string } | undefined>();
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const detailGenerationRef = useRef(0);
  const decisionRef = useRef<number | undefined>(undefined);
  const decisionGenerationRef = useRef(0);
  const aliveRef = useRef(true);
  const [base] = useState(getServerBase);
  const [token] = useState(getSessionToken);
  const latestRef = useRef({ onAuthFail });
  useLayoutEffect(() => {
    latestRef.current = { onAuthFail };
  });

  const pager = useCursorPager<QuoteEntry>({
    endpoint: '/quotes/mine',
    listName: 'customer-quotes',
    filterKey: 'status',
    busy: submitting,
    noPageNotice: () =>
      isLocalDevServer()
        ? pickText(
            '服务器尚未支持询价分页，请更新后端。',
            'Update the server to enable inquiry pagination.',
          )
        : pickText(
            '服务暂时不可用，请稍后重试。',
            'The service is temporarily unavailable. Please retry later.',
          ),
    onFailure: (failure) => void latestRef.current.onAuthFail(failure),
  });

  const current = () =>
    aliveRef.current && scope.valid() && getServerBase() === base && getSessionToken() === token;

  useLayoutEffect(() => {
    aliveRef.current = true;
    fetchAuthSession().then(
      (session) => {
        if (!current()) return;
        const principal = session.authenticated ? session.principal : undefined;
        setOwner(
          principal?.type === 'customer'
            ? { id: principal.id, error: '' }
            : {
                id: undefined,
                error: zh
                  ? '请使用当前 App 客户账号登录后读取报价。'
                  : 'Sign in with your App customer account to read quotes.',
              },
        );
      },
      (failure: unknown) => {
        if (!current()) return;
        latestRef.current.onAuthFail(failure);
        setOwner({
          id: undefined,
          error: failureText(
            failure,
            zh ? '暂时无法确认账号，请重试。' : 'Could not verify the account. Try again.',
          ),
        });
      },
    );
    return () => {
      aliveRef.current = false;
      detailGenerationRef.current += 1;
      decisionGenerationRef.current += 1;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the owner is looked up once per pane
  }, []);

  const hide = (id: string) => setHidden((set) => new Set([...set, id]));

  // Every selection reads its quote afresh; only the latest read for that quote applies.
  useLayoutEffect(() => {
    setPending(undefined);
    decisionRef.current = undefined;
    setSubmitting(false);
    detailGenerationRef.current += 1;
    const generation = detailGenerationRef.current;
    if (selected === undefined || pager.accessDenied) {
      setDetail(noDetail);
      return;
    }
    setDetail((old) => ({
      item: old.item?.id === selected ? old.item : undefined,
      fresh: false,
      loading: true,
      error: '',
    }));
    const applies = () => generation === detailGenerationRef.current && current();
    apiRequest<{ item?: unknown }>(`/quotes/mine/${encodeURIComponent(selected)}`).then(
      (answer) => {
        if (!applies()) return;
        const item = readQuoteRecord(answer?.item);
        if (!item || item.id !== selected) {
          setDetail((old) => ({
            ...old,
            loading: false,
            error: zh
              ? '报价资料暂不可读，请重新打开。'
              : 'The quote could not be read. Open it again.',
          }));
          return;
        }
        setDetail({ item, fresh: true, loading: false, error: '' });
      },
      (failure: unknown) => {
        if (!applies()) return;
        latestRef.current.onAuthFail(failure);
        const gone = hidingStatuses.has(errorStatus(failure) ?? 0);
        if (gone) hide(selected);
        setDetail((old) => ({
          item: gone ? undefined : old.item,
          fresh: false,
          loading: false,
          error: failureText(failure, zh ? '读取失败，请重试。' : 'Could not load. Try again.'),
        }));
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one read per selection
  }, [selected, pager.accessDenied]);

  const ownersItem = detail.item && detail.item.clientId === owner.id ? detail.item : undefined;
  const canDecide =
    ownersItem !== undefined &&
    ownersItem.status === 'quoted' &&
    detail.fresh &&
    !detail.loading &&
    owner.id !== undefined &&
    !submitting &&
    !pager.accessDenied &&
    !pager.stale;

  const confirm = async () => {
    if (
      !canDecide ||
      !pending ||
      pending.id !== ownersItem.id ||
      decisionRef.current !== undefined
    ) {
      return;
    }
    decisionGenerationRef.current += 1;
    const generation = decisionGenerationRef.current;
    decisionRef.current = generation;
    setSubmitting(true);
    const { id, decision } = pending;
    const stillHere = () => generation === decisionGenerationRef.current && current();
    try {
      const answer = await apiRequest<{ item?: unknown; order?: { id?: unknown } }>(
        `/quotes/drafts/${encodeURIComponent(id)}/decision`,
        { method: 'POST', body: JSON.stringify({ decision }) },
      );
      if (!stillHere()) return;
      const item = readQuoteRecord(answer?.item);
      if (!item || item.id !== id || item.clientId !== owner.id || item.status !== decision) {
        throw new Error(
          zh
            ? '确认结果暂不可读，请刷新核对，勿重复提交。'
            : 'The result could not be read. Refresh before submitting again.',
        );
      }
      const orderId = answer?.order?.id;
      setDetail({ item, fresh: true, loading: false, error: '' });
      setPending(undefined);
      setOutcome({
        text:
          decision === 'rejected'
            ? zh
              ? '已拒绝这份报价。'
              : 'Quote declined.'
            : orderId !== undefined
              ? zh
                ? '报价已确认。订单记录可在我的订单中查看。'
                : 'Quote accepted. Check My orders for the order record.'
              : zh
                ? '报价已确认，订单记录暂未返回，请刷新核对。'
                : 'Quote accepted. Refresh My orders to check the order record.',
        orderId: typeof orderId === 'string' ? orderId : '',
      });
      pager.refresh();
    } catch (failure) {
      if (!stillHere()) return;
      latestRef.current.onAuthFail(failure);
      setPending(undefined);
      const gone = hidingStatuses.has(errorStatus(failure) ?? 0);
      if (gone) hide(id);
      setDetail((old) => ({
        item: gone ? undefined : old.item,
        fresh: false,
        loading: false,
        error: failureText(
          failure,
          zh ? '提交失败，请刷新核对后重试。' : 'Submission failed. Refresh and try again.',
        ),
      }));
    } finally {
      if (decisionRef.current === generation) decisionRef.current = undefined;
      if (generation === decisionGenerationRef.current && aliveRef.current) setSubmitting(false);
    }
  };

  const listed =
    owner.id !== undefined && !pager.accessDenied
      ? pager.items.filter((entry) => {
          const client = entry.clientId;
          const ours = client === undefined || client === '' || client === owner.id;
          return ours && typeof entry.id === 'string' && !hidden.has(entry.id);
        })
      : [];
  const [element, setElement] = useState<HTMLElement | null>(null);
  useScrollMemory(
    JSON.stringify([
      'customer-quotes',
      pager.query,
      pager.filter,
      pager.cursors.length,
      pager.cursors.at(-1),
    ]),
    owner.id !== undefined && !pager.accessDenied && pager.loaded && !pager.loading,
    element,
  );
  const halted = pager.loading || submitting;
  const text = (value: unknown) => (typeof value === 'string' ? value : '');

  return (
    <section class="quotes-pane" aria-busy={halted}>
      <h2>{zh ? '我的询价与报价' : 'My inquiries and quotes'}</h2>
      <div class="pane-filters">
        <label class="field">
          <span>{zh ? '搜索询价' : 'Search inquiries'}</span>
          <input
            type="search"
            placeholder={zh ? '公司 / 邮箱 / 询价编号' : 'Company / email / inquiry ID'}
            maxLength={maxListQueryLength}
            value={pager.query}
            onInput={(event) => pager.changeQuery(event.currentTarget.value)}
          />
        </label>
        <label class="field">
          <span>{zh ? '询价状态' : 'Inquiry status'}</span>
          <select
            value={pager.filter}
            onChange={(event) => pager.changeFilter(event.currentTarget.value)}
          >
            <option value="all">{zh ? '全部' : 'All'}</option>
            {quoteStatuses.map((entry) => (
              <option key={entry.code} value={entry.code}>
                {zh ? entry.zh : entry.en}
              </option>
            ))}
          </select>
        </label>
      </div>
      <CursorPageControls
        pager={pager}
        refreshLabel={zh ? '刷新询价' : 'Refresh inquiries'}
        busy={submitting}
      />
      {pager.notice !== '' && (
        <p class="notice" role="alert">
          {pager.notice}
        </p>
      )}
      {owner.error !== '' && (
        <p class="notice" role="alert">
          {owner.error}
        </p>
      )}
      {pager.loading && <p role="status">{zh ? '读取询价记录…' : 'Loading inquiries…'}</p>}
      {owner.id !== undefined &&
        !pager.accessDenied &&
        pager.loaded &&
        !pager.loading &&
        listed.length === 0 && <p>{zh ? '该筛选下没有询价' : 'No matching inquiries'}</p>}
      <ul ref={setElement} class="quote-list">
        {listed.map((entry) => {
          const id = text(entry.id);
          return (
            <li key={id} class="quote-card">
              <strong data-no-i18n>{text(entry.company) || id}</strong>
              <span>
                <span data-no-i18n>{id}</span>
                {' · '}
                {statusLabel(text(entry.status), zh)}
              </span>
              <span data-no-i18n>{text(entry.email)}</span>
              <button
                type="button"
                class="ghost-button"
                disabled={halted}
                onClick={() => {
                  setOutcome(undefined);
                  setSelected(id);
                }}
              >
                {zh ? '查看报价' : 'View quote'}
              </button>
            </li>
          );
        })}
      </ul>
      {detail.loading && <p role="status">{zh ? '读取报价详情…' : 'Loading quote details…'}</p>}
      {detail.error !== '' && (
        <p class="form-error" role="alert">
          {detail.error}
        </p>
      )}
      {detail.item && !ownersItem && (
        <p class="form-error" role="alert">
          {zh ? '这份报价不属于当前账号。' : 'This quote is not available to the current account.'}
        </p>
      )}
      {ownersItem && (
        <article class="quote-detail" aria-label={zh ? '报价详情' : 'Quote details'}>
          <h3>{zh ? '报价详情' : 'Quote details'}</h3>
          <p data-no-i18n>{ownersItem.company}</p>
          <p data-no-i18n>{ownersItem.message}</p>
          <p>
            {zh
              ? `${ownersItem.productIds.length} 款花色 · ${statusLabel(ownersItem.status, zh)}`
              : `${ownersItem.productIds.length} materials · ${statusLabel(ownersItem.status, zh)}`}
          </p>
          <ol class="quote-history">
            {ownersItem.versions.map((version, index) => (
              <li key={index}>
                {statusLabel(version.status, zh)}
                {' · '}
                <span data-no-i18n>{version.at}</span>
                {!hiddenNotes.has(version.note) && version.note !== '' && (
                  <>
                    {' · '}
                    <span data-no-i18n>{version.note}</span>
                  </>
                )}
              </li>
            ))}
          </ol>
          <p class="small-print">
            {zh
              ? '确认后建立订单记录，不涉及支付；具体材料与交付事宜请与客服联系确认。'
              : 'Acceptance creates an order record without payment. Confirm materials and delivery details with the advisor.'}
          </p>
          <div class="actions">
            <button
              type="button"
              class="primary-button"
              disabled={!canDecide}
              onClick={() => setPending({ id: ownersItem.id, decision: 'accepted' })}
            >
              {zh ? '接受报价' : 'Accept quote'}
            </button>
            <button
              type="button"
              class="ghost-button"
              disabled={!canDecide}
              onClick={() => setPending({ id: ownersItem.id, decision: 'rejected' })}
            >
              {zh ? '拒绝报价' : 'Decline quote'}
            </button>
            <button
              type="button"
              class="ghost-button"
              disabled={submitting}
              onClick={() => setSelected(undefined)}
            >
              {zh ? '关闭详情' : 'Close details'}
            </button>
          </div>
        </article>
      )}
      {pending && ownersItem && pending.id === ownersItem.id && (
        <ModalDialog
          labelledBy="talvero-quote-confirm-title"
          onClose={() => {
            if (!submitting) setPending(undefined);
          }}
        >
          <div role="group" aria-label={zh ? '确认报价决定' : 'Confirm quote decision'}>
            <h2 id="talvero-quote-confirm-title">
              {zh ? '确认报价决定' : 'Confirm quote decision'}
            </h2>
            <p>
              {zh
                ? '请核对报价记录后确认，结果将保存到当前账号。'
                : 'Review the quote before confirming. The decision is saved to your account.'}
            </p>
            <div class="actions dialog-footer">
              <button
                type="button"
                class="ghost-button"
                disabled={submitting}
                onClick={() => setPending(undefined)}
              >
                {zh ? '取消' : 'Cancel'}
              </button>
              <button
                type="button"
                class="primary-button"
                disabled={!canDecide}
                onClick={() => void confirm()}
              >
                {pending.decision === 'accepted'
                  ? zh
                    ? '确认接受并建立订单记录'
                    : 'Accept and create order record'
                  : zh
                    ? '确认拒绝报价'
                    : 'Confirm decline'}
              </button>
            </div>
          </div>
        </ModalDialog>
      )}
      {outcome && owner.id !== undefined && !pager.accessDenied && (
        <p class="feedback" role="status">
          {outcome.text}
          {outcome.orderId !== '' && onCreatedOrder && (
            <>
              {' '}
              <button
                type="button"
                class="link-button"
                onClick={() => onCreatedOrder(outcome.orderId)}
              >
                {zh ? '查看订单' : 'View order'}
              </button>
            </>
          )}
        </p>
      )}
    </section>
  );
}

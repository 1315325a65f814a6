import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  ApiError,
  apiRequest,
  describeCustomerError,
  findOrOpenConversation,
  getSessionToken,
  isAccessRevoked,
  isTransientFailure,
  loadFailureMessage,
  postConversationMessage,
  readSampleCart,
  useAccountScope,
  writeSampleCart,
  type CartLine,
} from '../core';
import { readCatalogItems, resolveServerImage, type CatalogItem } from '../catalog';
import { translateText, useLanguage } from '../i18n';
import {
  contactValid,
  emptyContact,
  sampleRequest,
  withQuantityStep,
  type OrderContact,
} from './cartRules';

export interface SampleCartViewProps {
  onChange: (count: number) => void;
  onAuthFail: (failure: unknown) => boolean;
}

const contactFields = [
  {
    key: 'name',
    zh: '联系人',
    en: 'Contact',
    hintZh: '谁来接收样品和订单',
    hintEn: 'Who receives samples and orders',
  },
  { key: 'phone', zh: '手机号', en: 'Phone', hintZh: '客服联系用', hintEn: 'For the advisor' },
  {
    key: 'address',
    zh: '收货地址',
    en: 'Address',
    hintZh: '寄样与发货地址',
    hintEn: 'Delivery address',
  },
  {
    key: 'note',
    zh: '备注',
    en: 'Notes',
    hintZh: '裁切要求、项目情况等',
    hintEn: 'Cutting requests, project context',
  },
] as const;

// The sample cart, always written whole: quantities, removal, clearing with undo, the sample
// request to service and the order with contact details.
export function SampleCartView({ onChange, onAuthFail }: SampleCartViewProps) {
  const zh = useLanguage() === 'zh';
  const scope = useAccountScope();
  const [lines, setLines] = useState<CartLine[]>([]);
  const [catalog, setCatalog] = useState<CatalogItem[]>([]);
  const [message, setMessage] = useState('');
  const [undo, setUndo] = useState<CartLine[] | undefined>(undefined);
  const [confirmingClear, setConfirmingClear] = useState(false);
  const [contact, setContact] = useState<OrderContact>(emptyContact);
  const [busy, setBusy] = useState(false);
  const [denied, setDenied] = useState(false);
  const [setUpFor, setSetUpFor] = useState<string | undefined>(undefined);
  const busyRef = useRef(false);
  const loadRef = useRef<AbortController | undefined>(undefined);
  // Aborted when the view leaves: every request of the view carries it.
  const [view] = useState(() => new AbortController());
  const linesRef = useRef(lines);
  const latestRef = useRef({ onChange, onAuthFail });
  useLayoutEffect(() => {
    latestRef.current = { onChange, onAuthFail };
    linesRef.current = lines;
  });

  const ready = () => !view.signal.aborted && getSessionToken() !== '' && scope.valid();

  const show = (next: CartLine[]) => {
    linesRef.current = next;
    setLines(next);
    latestRef.current.onChange(next.length);
  };

  const empty = () => {
    show([]);
    setCatalog([]);
    setUndo(undefined);
    setConfirmingClear(false);
    setContact(emptyContact);
  };

  const load = () => {
    loadRef.current?.abort();
    const request = new AbortController();
    loadRef.current = request;
    const signal = AbortSignal.any([request.signal, view.signal]);
    Promise.all([
      readSampleCart({ signal }),
      apiRequest<{ items?: unknown }>('/catalog/library', { signal }),
    ]).then(
      ([cart, library]) => {
        if (!ready() || loadRef.current !== request) return;
        show(cart);
        setCatalog(readCatalogItems(library?.items));
        setDenied(false);
      },
      (failure: unknown) => {
        if (!ready() || loadRef.current !== request || latestRef.current.onAuthFail(failure)) {
          return;
        }
        const transient = isTransientFailure(failure);
        if (!transient) empty();
        setDenied(isAccessRevoked(failure));
        setMessage(loadFailureMessage(failure, transient && linesRef.current.length > 0));
      },
    );
  };

  // A new account or language starts the view over.
  useLayoutEffect(() => {
    if (setUpFor !== undefined && setUpFor !== scope.key) latestRef.current.onChange(0);
    setSetUpFor(scope.key);
    setLines([]);
    linesRef.current = [];
    setCatalog([]);
    setUndo(undefined);
    setConfirmingClear(false);
    setContact(emptyContact);
    setMessage('');
    setDenied(false);
    setBusy(false);
    busyRef.current = false;
    load();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- starts over per account and language
  }, [scope, zh]);

  useLayoutEffect(
    () => () => {
      view.abort();
      loadRef.current?.abort();
    },
    [view],
  );

  // One action at a time; its result applies only while the view is ready for this account.
  const act = async (work: (signal: AbortSignal) => Promise<void>) => {
    if (busyRef.current || !ready()) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await work(view.signal);
    } finally {
      busyRef.current = false;
      if (!view.signal.aborted) setBusy(false);
    }
  };

  const refuse = (failure: unknown, fallback: () => void) => {
    if (!ready() || latestRef.current.onAuthFail(failure)) return;
    if (isAccessRevoked(failure)) {
      empty();
      setDenied(true);
      setMessage(loadFailureMessage(failure, false));
      return;
    }
    fallback();
  };

  // Writes the whole cart; the lines shown before come back when the server refuses it.
  const write = async (next: CartLine[], signal: AbortSignal): Promise<boolean> => {
    const fallback = linesRef.current;
    show(next);
    try {
      await writeSampleCart(next, { signal });
      return true;
    } catch (failure) {
      refuse(failure, () => {
        show(fallback);
        setMessage(zh ? '保存失败，请重试' : 'Could not save. Please retry.');
      });
      return false;
    }
  };

  const change = (next: CartLine[]) => act(async (signal) => void (await write(next, signal)));

  const clear = () =>
    act(async (signal) => {
      setConfirmingClear(false);
      const before = linesRef.current;
      if (await write([], signal)) {
        setUndo(before);
        setMessage(zh ? '购物车已清空。' : 'Cart cleared.');
      }
    });

  const undoClear = () =>
    act(async (signal) => {
      if (!undo) return;
      if (await write(undo, signal)) {
        setUndo(undefined);
        setMessage(zh ? '已撤销清空' : 'Clear undone');
      }
    });

  const names = new Map(catalog.map((item) => [item.id, item.name.zh]));

  const sendToService = () =>
    act(async (signal) => {
      const current = linesRef.current;
      if (current.length === 0) {
        setMessage(zh ? '购物车是空的' : 'The cart is empty');
        return;
      }
      try {
        const conversation = await findOrOpenConversation(zh ? '购物车对接' : 'Cart enquiry', {
          signal,
        });
        await postConversationMessage(conversation, sampleRequest(current, names, zh), { signal });
        if (ready()) {
          setMessage(
            zh
              ? '已提交给客服，请在「客服」页跟进'
              : 'Sent to the advisor — follow it up on the Advisor tab',
          );
        }
      } catch (failure) {
        refuse(failure, () =>
          setMessage(
            describeCustomerError(
              failure,
              zh ? 'zh' : 'en',
              '提交未完成，请检查连接后重试。',
              'Could not submit. Check the connection and retry.',
            ),
          ),
        );
      }
    });

  const placeOrder = () =>
    act(async (signal) => {
      const current = linesRef.current;
      if (current.length === 0) {
        setMessage(zh ? '购物车是空的' : 'The cart is empty');
        return;
      }
      if (!contactValid(contact)) {
        setMessage(zh ? '请填写联系人和手机号' : 'Fill in a contact name and phone number');
        return;
      }
      try {
        const answer = await apiRequest<{ item?: { id?: unknown; stageLabel?: unknown } }>(
          '/orders',
          { method: 'POST', body: JSON.stringify({ items: current, contact }), signal },
        );
        if (!ready()) return;
        const id = typeof answer?.item?.id === 'string' ? answer.item.id : '';
        const stage = typeof answer?.item?.stageLabel === 'string' ? answer.item.stageLabel : '';
        setMessage(
          zh
            ? `下单成功：${id}，当前「${stage}」。可在「我的」页跟进进度。`
            : `Order placed: ${id}, now "${translateText(stage)}". Track it under Mine.`,
        );
      } catch (failure) {
        refuse(failure, () =>
          setMessage(
            failure instanceof ApiError && failure.message !== ''
              ? failure.message
              : zh
                ? '下单失败'
                : 'Could not place the order',
          ),
        );
      }
    });

  if (!scope.valid() || (setUpFor !== undefined && setUpFor !== scope.key)) {
    return (
      <p role="status" aria-busy="true">
        {zh ? '正在切换账号资料…' : 'Loading this account…'}
      </p>
    );
  }

  const heading = (
    <header class="section-heading">
      <h1>{zh ? '购物车' : 'Cart'}</h1>
    </header>
  );

  if (denied) {
    return (
      <div class="sample-cart">
        {heading}
        <p class="notice" role="alert">
          {message}
        </p>
        <button type="button" class="ghost-button" onClick={load}>
          {zh ? '重新读取购物车' : 'Reload cart'}
        </button>
      </div>
    );
  }

  const items = new Map(catalog.map((item) => [item.id, item]));
  return (
    <div class="sample-cart" aria-busy={busy}>
      {heading}
      {busy && <p role="status">{zh ? '正在处理，请稍候…' : 'Processing. Please wait…'}</p>}
      {lines.length === 0 ? (
        <p class="cart-empty">
          {zh
            ? '购物车还是空的，去「花色」页挑几款。'
            : 'Nothing in the cart yet — pick surfaces under Surfaces.'}
        </p>
      ) : (
        <ul class="cart-lines">
          {lines.map((line) => {
            const item = items.get(line.productId);
            const name = item?.name.zh ?? line.productId;
            const shown = zh ? name : translateText(name);
            return (
              <li key={line.productId} class="cart-line">
                {item && item.thumbnail !== '' ? (
                  <img src={resolveServerImage(item.thumbnail)} alt={shown} loading="lazy" />
                ) : (
                  <span class="cart-line-placeholder" aria-hidden="true">
                    {zh ? '图' : 'img'}
                  </span>
                )}
                <div class="cart-line-text">
                  <strong>{shown}</strong>
                  <span>
                    {item?.code || (zh ? '编号待确认' : 'code pending')}
                    {' · '}
                    {line.sampleSize} {zh ? '样块' : 'sample'}
                  </span>
                </div>
                <div class="cart-stepper">
                  <button
                    type="button"
                    class="ghost-button"
                    aria-label={zh ? `减少 ${shown} 的数量` : `Decrease ${shown}`}
                    disabled={busy}
                    onClick={() => void change(withQuantityStep(lines, line.productId, -1))}
                  >
                    −
                  </button>
                  <span>{line.quantity}</span>
                  <button
                    type="button"
                    class="ghost-button"
                    aria-label={zh ? `增加 ${shown} 的数量` : `Increase ${shown}`}
                    disabled={busy}
                    onClick={() => void change(withQuantityStep(lines, line.productId, 1))}
                  >
                    ＋
                  </button>
                </div>
                <button
                  type="button"
                  class="link-button"
                  aria-label={zh ? `从购物车移除 ${shown}` : `Remove ${shown}`}
                  disabled={busy}
                  onClick={() =>
                    void change(lines.filter((other) => other.productId !== line.productId))
                  }
                >
                  {zh ? '删除' : 'Remove'}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <div class="cart-summary">
        <strong>{zh ? `共 ${lines.length} 款` : `${lines.length} surfaces`}</strong>
        <div class="actions">
          <button
            type="button"
            class="primary-button"
            disabled={busy || lines.length === 0}
            onClick={() => void placeOrder()}
          >
            {zh ? '下单' : 'Place order'}
          </button>
          <button
            type="button"
            class="ghost-button"
            disabled={busy || lines.length === 0}
            onClick={() => void sendToService()}
          >
            {zh ? '提交给客服' : 'Send to advisor'}
          </button>
          {confirmingClear ? (
            <>
              <button
                type="button"
                class="ghost-button"
                disabled={busy}
                onClick={() => void clear()}
              >
                {zh ? `确认清空 ${lines.length} 款` : `Confirm clear (${lines.length})`}
              </button>
              <button type="button" class="ghost-button" onClick={() => setConfirmingClear(false)}>
                {zh ? '取消' : 'Cancel'}
              </button>
            </>
          ) : (
            <button
              type="button"
              class="ghost-button"
              disabled={busy || lines.length === 0}
              onClick={() => setConfirmingClear(true)}
            >
              {zh ? '清空' : 'Clear'}
            </button>
          )}
        </div>
      </div>
      <section class="order-form" aria-labelledby="talvero-order-form-title">
        <h2 id="talvero-order-form-title">{zh ? '下单信息' : 'Order details'}</h2>
        {contactFields.map((field) => (
          <label key={field.key} class="field">
            <span>{zh ? field.zh : field.en}</span>
            {field.key === 'note' ? (
              <textarea
                rows={2}
                placeholder={zh ? field.hintZh : field.hintEn}
                value={contact.note}
                onInput={(event) => {
                  const note = event.currentTarget.value;
                  setContact((old) => ({ ...old, note }));
                }}
              />
            ) : (
              <input
                {...(field.key === 'phone' ? { type: 'tel' as const } : { type: 'text' as const })}
                placeholder={zh ? field.hintZh : field.hintEn}
                value={contact[field.key]}
                onInput={(event) => {
                  const value = event.currentTarget.value;
                  setContact((old) => ({ ...old, [field.key]: value }));
                }}
              />
            )}
          </label>
        ))}
        <p class="small-print">
          {zh
            ? '下单不产生金额与支付：客服确认规格与报价后，订单进入排产，进度在「我的」页可见。'
            : 'No money and no payment here: once the advisor confirms specs and price the order enters scheduling, and progress shows under Mine.'}
        </p>
      </section>
      {message !== '' && (
        <p class="feedback" role="status">
          {message}
          {undo && message === (zh ? '购物车已清空。' : 'Cart cleared.') && (
            <>
              {' '}
              <button
                type="button"
                class="link-button"
                disabled={busy}
                onClick={() => void undoClear()}
              >
                {zh ? '撤销' : 'Undo'}
              </button>
            </>
          )}
        </p>
      )}
    </div>
  );
}

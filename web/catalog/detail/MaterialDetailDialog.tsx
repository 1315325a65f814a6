import { Fragment } from 'preact';
import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  describeCustomerError,
  findOrOpenConversation,
  getSessionToken,
  isAccessRevoked,
  isLocalDevServer,
  postConversationMessage,
  readSampleCart,
  useAccountScope,
  withProduct,
  writeSampleCart,
} from '../../core';
import { saveFile } from '../../host/saveFile';
import { useLanguage } from '../../i18n';
import { ModalDialog } from '../../ui';
import type { CatalogItem, OriginalFile } from '../catalogItem';
import { fetchLibraryItem } from '../libraryItem';
import { MatchNote } from '../matchBadge';
import { ProductMediaGallery } from '../media/ProductMediaGallery';
import { downloadVerifiedOriginal } from './downloadVerifiedOriginal';
import { MaterialPreviewPanel, type CloseHandle } from './MaterialPreviewPanel';
import { reviewPoints, propertyRows } from './propertyRows';
import { SimilarPatternsOutlet } from './similarPatternsSlot';

export interface MaterialDetailDialogProps {
  surface: CatalogItem;
  onClose: () => void;
  onAdded: (count: number) => void;
  onAuthFail: (failure: unknown) => boolean;
  onRequireLogin?: () => boolean;
}

type Action = 'save' | 'add' | 'ask';

const titleId = 'talvero-detail-title';
const downloadLimitMs = 120_000;
const releaseSavedAfterMs = 60_000;

function downloadFailureText(failure: unknown, timedOut: boolean, zh: boolean): string {
  const code = failure instanceof Error ? failure.message : '';
  if (timedOut)
    return zh ? '下载已取消或超时，可重新下载。' : 'Download cancelled or timed out. Retry.';
  switch (code) {
    case 'INVALID_SOURCE':
      return zh
        ? '原文件信息无效，请刷新花色后重试。'
        : 'Invalid original metadata. Refresh and retry.';
    case 'SOURCE_SIZE_MISMATCH':
      return zh
        ? '原文件大小不一致，已阻止保存，请重试。'
        : 'Original size mismatch. Saving blocked; retry.';
    case 'SOURCE_HASH_MISMATCH':
      return zh
        ? '原文件SHA256不一致，已阻止保存，请刷新后重试。'
        : 'Original SHA256 mismatch. Saving blocked; refresh and retry.';
    case 'SOURCE_UNAVAILABLE':
      return zh
        ? '原文件暂不可用，请检查连接后重试。'
        : 'Original unavailable. Check your connection and retry.';
    default:
      return zh ? '下载失败，请重试。' : 'Download failed. Retry.';
  }
}

function askText(item: CatalogItem, zh: boolean): string {
  return zh
    ? `我想了解「${item.name.zh}」（${item.code || '编号待确认'}）的规格、能否寄样和价格区间。`
    : `I would like the specs, sample availability and price range for "${item.name.zh}" (${item.code || 'code pending'}).`;
}

// One pattern: its pictures, properties, the customer's actions and its verified originals.
// Similar patterns open in the same dialog, each a step further that "back" returns from.
export function MaterialDetailDialog({
  surface: first,
  onClose,
  onAdded,
  onAuthFail,
  onRequireLogin,
}: MaterialDetailDialogProps) {
  const zh = useLanguage() === 'zh';
  const scope = useAccountScope();
  const [resetKey, setResetKey] = useState(scope.key);
  const [feedback, setFeedback] = useState('');
  const [enlarged, setEnlarged] = useState(false);
  const [revoked, setRevoked] = useState(false);
  const [action, setAction] = useState<Action | null>(null);
  const [download, setDownload] = useState({ busy: false, progress: 0 });
  const [trail, setTrail] = useState<CatalogItem[]>([]);
  const surface = trail[trail.length - 1] ?? first;
  const openingRef = useRef(0);
  const actionRef = useRef<{ kind: Action; abort: AbortController } | undefined>(undefined);
  const downloadRef = useRef<AbortController | undefined>(undefined);
  const mountedRef = useRef(true);
  const stepBackRef = useRef<(() => void) | null>(null);
  const closeHandle = useCallback<CloseHandle>((stepBack) => {
    stepBackRef.current = stepBack;
  }, []);
  const enlargeRef = useRef<HTMLButtonElement>(null);
  const capturedRef = useRef(scope);

  const abortAll = () => {
    actionRef.current?.abort.abort();
    actionRef.current = undefined;
    downloadRef.current?.abort();
    downloadRef.current = undefined;
    openingRef.current += 1;
  };

  // What belonged to the pattern shown goes with it. Only refs and setters: stable.
  const clearPatternState = useCallback(() => {
    abortAll();
    setFeedback('');
    setRevoked(false);
    setEnlarged(false);
    setAction(null);
    setDownload({ busy: false, progress: 0 });
  }, []);

  useLayoutEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
      abortAll();
    };
  }, []);

  // Another account: nothing of the previous one stays, and what it started is dropped.
  useLayoutEffect(() => {
    if (scope.key === resetKey) return;
    clearPatternState();
    capturedRef.current = scope;
    setResetKey(scope.key);
    setTrail([]);
  }, [scope, resetKey, clearPatternState]);

  // The details always come back with the focus on the enlarge button, for each pattern shown.
  useLayoutEffect(() => {
    if (!enlarged) enlargeRef.current?.focus({ preventScroll: true });
  }, [enlarged, surface.id]);

  const inScope = scope.key === resetKey;
  const accountGood = () =>
    mountedRef.current && getSessionToken() !== '' && capturedRef.current.valid();

  const guard = (): boolean => {
    if (revoked || !inScope) return false;
    return !onRequireLogin || onRequireLogin();
  };

  const run = async (kind: Action, work: (signal: AbortSignal) => Promise<string>) => {
    if (!guard() || actionRef.current || !accountGood()) return;
    const abort = new AbortController();
    actionRef.current = { kind, abort };
    setAction(kind);
    try {
      const done = await work(abort.signal);
      if (accountGood() && !abort.signal.aborted) setFeedback(done);
    } catch (failure) {
      if (!accountGood() || abort.signal.aborted || onAuthFail(failure)) return;
      if (isAccessRevoked(failure)) {
        setRevoked(true);
        setEnlarged(false);
      }
      setFeedback(
        kind === 'add'
          ? zh
            ? '加入失败，请检查连接后重试'
            : 'Could not add. Check your connection and retry.'
          : kind === 'save'
            ? zh
              ? '收藏失败'
              : 'Could not save'
            : describeCustomerError(
                failure,
                zh ? 'zh' : 'en',
                '发送未完成，请检查连接后重试。',
                'Message not sent. Check the connection and retry.',
              ),
      );
    } finally {
      if (actionRef.current?.abort === abort) {
        actionRef.current = undefined;
        if (mountedRef.current) setAction(null);
      }
    }
  };

  const addToCart = () =>
    run('add', async (signal) => {
      const lines = withProduct(await readSampleCart({ signal }), surface.id);
      await writeSampleCart(lines, { signal });
      if (accountGood() && !signal.aborted) onAdded(lines.length);
      return zh ? '已加入购物车' : 'Added to cart';
    });

  const save = () =>
    run('save', async (signal) => {
      await apiRequest(`/me/favorites/${surface.id}`, { method: 'PUT', signal });
      return zh ? '已收藏' : 'Saved';
    });

  const ask = () =>
    run('ask', async (signal) => {
      const conversation = await findOrOpenConversation(zh ? '花色咨询' : 'Surface question', {
        signal,
      });
      await postConversationMessage(
        conversation,
        {
          text: askText(surface, zh),
          card: { type: 'surface', id: surface.id, title: surface.name.zh },
          clientMessageId: `ask-${Date.now()}`,
        },
        { signal },
      );
      return zh
        ? '已发给客服，请在「客服」页看回复'
        : 'Sent to the advisor — check the Advisor tab';
    });

  const downloadOriginal = async (original: OriginalFile) => {
    if (!guard() || downloadRef.current) return;
    const downloadScope = capturedRef.current;
    const controller = new AbortController();
    downloadRef.current = controller;
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, downloadLimitMs);
    const current = () => mountedRef.current && downloadScope.valid();
    setDownload({ busy: true, progress: 0 });
    setFeedback('');
    try {
      const bytes = await downloadVerifiedOriginal(original, controller.signal, (percent) => {
        if (current()) setDownload({ busy: true, progress: percent });
        else controller.abort();
      });
      if (!current()) return;
      saveFile(bytes, original.name, releaseSavedAfterMs);
      setFeedback(
        zh
          ? '源文件大小与 SHA256 核验通过，已发起保存，请确认系统保存结果。'
          : 'Source size and SHA256 verified. Save requested; confirm the system save result.',
      );
    } catch (failure) {
      if (!current()) return;
      if (!timedOut && onAuthFail(failure)) return;
      setFeedback(downloadFailureText(failure, timedOut, zh));
    } finally {
      clearTimeout(timer);
      if (downloadRef.current === controller) downloadRef.current = undefined;
      if (current()) setDownload((state) => ({ busy: false, progress: state.progress }));
    }
  };

  const openSimilar = async (id: string) => {
    clearPatternState();
    const opening = openingRef.current;
    try {
      const item = await fetchLibraryItem(id);
      if (opening !== openingRef.current || !mountedRef.current) return;
      if (item) setTrail((shown) => [...shown, item]);
      else throw new Error('INVALID_RESULT');
    } catch (failure) {
      if (opening !== openingRef.current || !mountedRef.current || onAuthFail(failure)) return;
      setFeedback(
        zh
          ? '花色详情暂不可读，请刷新目录重试。'
          : 'Material unavailable. Refresh the catalogue and retry.',
      );
    }
  };

  const stepBack = () => {
    clearPatternState();
    setTrail((shown) => shown.slice(0, -1));
  };

  const requestClose = () => {
    if (enlarged && stepBackRef.current) stepBackRef.current();
    else if (trail.length > 0) stepBack();
    else onClose();
  };

  const name = zh ? surface.name.zh : surface.name.en || surface.name.zh;
  const secondLine = zh ? surface.name.en : surface.code || surface.seriesLabelEn;
  const canEnlarge = surface.fullSheetImage !== undefined || surface.thumbnail !== '';
  const blocked = action !== null || revoked || !inScope;
  const downloadBlocked = download.busy || revoked || !inScope;
  const review = reviewPoints(surface.needsReview, isLocalDevServer(), zh);
  const pending = zh ? '待确认' : 'pending';

  return (
    <ModalDialog labelledBy={titleId} onClose={requestClose} wide media={enlarged}>
      {enlarged ? (
        <MaterialPreviewPanel
          item={{
            id: surface.id,
            code: surface.code,
            name: surface.name,
            series: zh
              ? surface.seriesLabel || surface.series
              : surface.seriesLabelEn || surface.seriesLabel || surface.series,
            preview: surface.thumbnail,
            originals: surface.originals,
          }}
          zh={zh}
          titleId={titleId}
          closeHandle={closeHandle}
          onBack={() => setEnlarged(false)}
          onDetails={() => setEnlarged(false)}
          onRequireLogin={onRequireLogin}
          onAuthFail={onAuthFail}
        />
      ) : (
        <div class="material-detail">
          <div class="dialog-header">
            <h2 id={titleId}>
              {name}
              {secondLine && <small class="material-detail-subtitle">{secondLine}</small>}
            </h2>
            {trail.length > 0 && (
              <button type="button" class="ghost-button" onClick={stepBack}>
                {zh ? '返回上一个花色' : 'Back to the previous pattern'}
              </button>
            )}
            <button type="button" class="ghost-button" onClick={onClose}>
              {zh ? '关闭' : 'Close'}
            </button>
          </div>
          <ProductMediaGallery
            key={surface.id}
            id={surface.id}
            audience="public"
            zh={zh}
            fallback={surface.thumbnail}
          />
          <button
            ref={enlargeRef}
            data-autofocus
            type="button"
            class="ghost-button"
            disabled={!canEnlarge}
            onClick={() => setEnlarged(true)}
          >
            {zh ? '放大查看花色' : 'Enlarge surface preview'}
          </button>
          <MatchNote item={surface} />
          <dl class="properties">
            {propertyRows(surface).map((row) => (
              <div key={row.zh} class="property-row">
                <dt>{zh ? row.zh : row.en}</dt>
                <dd>
                  {row.pieces.length === 0
                    ? pending
                    : row.pieces.map((piece, index) => (
                        <Fragment key={index}>
                          {index > 0 && row.separator}
                          {piece}
                        </Fragment>
                      ))}
                </dd>
              </div>
            ))}
          </dl>
          <p class="small-print material-disclaimer">
            {zh
              ? '屏幕颜色仅供参考，实物以样品为准。该产品尚未完成事实核验'
              : 'Screen colour is indicative; judge the sample. This product has not been verified'}
            {'/'}
            {review.length > 0 && (zh ? '待确认：' : 'To confirm: ')}
            {review.map((point, index) => (
              <Fragment key={index}>
                {index > 0 && (zh ? '、' : ', ')}
                {point}
              </Fragment>
            ))}
            {'。'}
          </p>
          <div class="actions">
            <button
              type="button"
              class="ghost-button"
              disabled={blocked}
              onClick={() => void save()}
            >
              {zh ? '收藏' : 'Save'}
            </button>
            <button
              type="button"
              class="ghost-button"
              disabled={blocked}
              onClick={() => void addToCart()}
            >
              {zh ? '加入购物车' : 'Add to cart'}
            </button>
            <button
              type="button"
              class="primary-button"
              disabled={blocked}
              onClick={() => void ask()}
            >
              {zh ? '咨询客服' : 'Ask the advisor'}
            </button>
          </div>
          {inScope && feedback !== '' && (
            <p class="feedback" role="status">
              {feedback}
            </p>
          )}
          <SimilarPatternsOutlet
            id={surface.id}
            picture={surface.thumbnail}
            zh={zh}
            onOpen={(id) => void openSimilar(id)}
          />
          {surface.originals.length > 0 && (
            <section class="material-originals">
              <h3>{zh ? '源文件下载' : 'Original source files'}</h3>
              <ul>
                {surface.originals.map((original, index) => (
                  <li key={index}>
                    <span data-no-i18n>{original.name}</span>
                    {' · '}
                    {(original.bytes / 1024 / 1024).toFixed(2)} MB
                    <button
                      type="button"
                      class="ghost-button"
                      disabled={downloadBlocked}
                      onClick={() => void downloadOriginal(original)}
                    >
                      {zh ? '下载原文件' : 'Download original'}
                    </button>
                  </li>
                ))}
              </ul>
              {download.busy && (
                <p role="status" class="material-download-progress">
                  <progress
                    max={100}
                    value={download.progress}
                    aria-label={zh ? '原文件下载进度' : 'Original download progress'}
                  />
                  {download.progress}%
                </p>
              )}
            </section>
          )}
        </div>
      )}
    </ModalDialog>
  );
}

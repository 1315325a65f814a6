import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { captureAccountScope, useAccountScope, type AccountScope } from '../../core';
import type { LocalizedName, OriginalFile } from '../catalogItem';
import { MaterialImageViewer } from '../media/MaterialImageViewer';
import { resolveServerImage } from '../resolveServerImage';
import { downloadVerifiedOriginal } from './downloadVerifiedOriginal';

const loadLimitMs = 120_000;

export interface PreviewItem {
  id: string;
  code: string;
  name: LocalizedName;
  // The series as the subtitle shows it, in the language of the panel.
  series: string;
  preview: string;
  originals: readonly OriginalFile[];
}

// Registers the step back that the dialog's Escape and outside click run while the panel is
// shown; null when the panel ends.
export type CloseHandle = (stepBack: (() => void) | null) => void;

export interface MaterialPreviewPanelProps {
  item: PreviewItem;
  zh: boolean;
  titleId: string;
  closeHandle: CloseHandle;
  onBack: () => void;
  onDetails: () => void;
  onRequireLogin?: () => boolean;
  onAuthFail: (failure: unknown) => boolean;
}

const pictureTypes: readonly [RegExp, string][] = [
  [/\.png$/i, 'image/png'],
  [/\.webp$/i, 'image/webp'],
  [/\.gif$/i, 'image/gif'],
  [/\.jpe?g$/i, 'image/jpeg'],
];

// The picture type of an original from its name, or none for a format the window cannot show.
export function pictureType(name: string): string | undefined {
  return pictureTypes.find(([pattern]) => pattern.test(name))?.[1];
}

interface KeptPicture {
  url: string;
  scope: AccountScope;
}

function isAbort(failure: unknown): boolean {
  return failure instanceof DOMException && failure.name === 'AbortError';
}

// The enlarged preview, and on request the pattern's first original at full resolution,
// shown only once its size and SHA-256 have been verified.
export function MaterialPreviewPanel({
  item,
  zh,
  titleId,
  closeHandle,
  onBack,
  onDetails,
  onRequireLogin,
  onAuthFail,
}: MaterialPreviewPanelProps) {
  const original = item.originals[0] as OriginalFile | undefined;
  const identity = JSON.stringify([
    item.id,
    item.preview,
    original?.url,
    original?.sha256,
    original?.bytes,
  ]);
  const [showOriginal, setShowOriginal] = useState(false);
  const [progress, setProgress] = useState<number | undefined>(undefined);
  const [error, setError] = useState('');
  // The verified picture kept for a second showing; its address is mirrored for rendering.
  const keptRef = useRef<KeptPicture | undefined>(undefined);
  const [keptUrl, setKeptUrl] = useState('');
  const generationRef = useRef(0);
  const loadRef = useRef<AbortController | undefined>(undefined);
  const timedOutRef = useRef(false);
  const scope = useAccountScope();

  const release = () => {
    if (keptRef.current) URL.revokeObjectURL(keptRef.current.url);
    keptRef.current = undefined;
    setKeptUrl('');
  };

  const stopLoad = () => {
    generationRef.current += 1;
    loadRef.current?.abort();
    loadRef.current = undefined;
    setProgress(undefined);
  };

  // A new pattern, original or account starts from the preview with nothing kept.
  useLayoutEffect(() => {
    return () => {
      stopLoad();
      release();
      setShowOriginal(false);
      setError('');
    };
  }, [identity, scope.key]);

  const stepBack = () => {
    if (showOriginal || loadRef.current) {
      stopLoad();
      setShowOriginal(false);
      setError('');
    } else {
      onBack();
    }
  };
  useLayoutEffect(() => {
    closeHandle(stepBack);
  });
  useLayoutEffect(() => () => closeHandle(null), [closeHandle]);

  const viewOriginal = async () => {
    if (!original || loadRef.current) return;
    if (onRequireLogin && !onRequireLogin()) return;
    const kept = keptRef.current;
    if (kept?.scope.valid()) {
      setShowOriginal(true);
      return;
    }
    release();
    const loadScope = captureAccountScope();
    generationRef.current += 1;
    const generation = generationRef.current;
    const controller = new AbortController();
    loadRef.current = controller;
    timedOutRef.current = false;
    setProgress(0);
    setError('');
    const timer = setTimeout(() => {
      timedOutRef.current = true;
      controller.abort();
    }, loadLimitMs);
    const current = () =>
      generation === generationRef.current && loadScope.valid() && !controller.signal.aborted;
    try {
      const bytes = await downloadVerifiedOriginal(original, controller.signal, (percent) => {
        if (current()) setProgress(percent);
      });
      const type = pictureType(original.name);
      if (!type) throw new Error('UNSUPPORTED_IMAGE');
      if (!current()) return;
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      keptRef.current = { url, scope: loadScope };
      setKeptUrl(url);
      setShowOriginal(true);
    } catch (failure) {
      if (generation !== generationRef.current || !loadScope.valid()) return;
      const status = (failure as { status?: unknown }).status;
      if (status === 403 || status === 404) {
        release();
        setShowOriginal(false);
      }
      const aborted = isAbort(failure) || controller.signal.aborted;
      if (aborted && !timedOutRef.current) return;
      if (aborted || !onAuthFail(failure)) {
        setError(
          aborted
            ? zh
              ? '原图加载超时或已取消，可重试。'
              : 'Original loading timed out or was cancelled. Retry.'
            : failure instanceof Error && failure.message === 'UNSUPPORTED_IMAGE'
              ? zh
                ? '该源文件格式无法在窗口中查看，请返回详情下载原文件。'
                : 'This source format cannot be viewed here. Download it from details.'
              : zh
                ? '原图加载或完整性核验失败，请重试。'
                : 'Original loading or integrity verification failed. Retry.',
        );
      }
    } finally {
      clearTimeout(timer);
      if (generation === generationRef.current) {
        loadRef.current = undefined;
        setProgress(undefined);
      }
    }
  };

  const showingOriginal = showOriginal && keptUrl !== '';
  const loading = progress !== undefined;
  return (
    <div class="material-preview">
      <MaterialImageViewer
        key={showingOriginal ? 'original' : 'preview'}
        src={showingOriginal ? keptUrl : resolveServerImage(item.preview)}
        name={zh ? item.name.zh : item.name.en || item.name.zh}
        code={item.code}
        series={item.series}
        zh={zh}
        titleId={titleId}
        onBack={stepBack}
        preview={!showingOriginal}
      />
      {!showingOriginal && (
        <footer class="material-preview-footer">
          <p class="small-print">
            {zh
              ? '当前显示预览图，原图按需加载。'
              : 'Preview shown. Load the original when needed.'}
          </p>
          <div class="actions">
            <button
              type="button"
              class="ghost-button"
              onClick={() => {
                stopLoad();
                onDetails();
              }}
            >
              {zh ? '查看详情 →' : 'View details →'}
            </button>
            <button
              type="button"
              class="primary-button"
              disabled={!original || loading}
              onClick={() => void viewOriginal()}
            >
              {loading
                ? `${zh ? '原图加载 ' : 'Loading original '}${progress}%`
                : zh
                  ? '查看原图'
                  : 'View original'}
            </button>
          </div>
          {loading && (
            <div class="material-preview-progress">
              <progress
                max={100}
                value={progress}
                aria-label={zh ? '原图下载进度' : 'Original download progress'}
              />
              <button
                type="button"
                class="ghost-button"
                onClick={() => {
                  stopLoad();
                  setError('');
                }}
              >
                {zh ? '取消加载' : 'Cancel loading'}
              </button>
            </div>
          )}
          {!original && (
            <p role="status">
              {zh
                ? '源文件待补，暂无可查看或下载的原图。'
                : 'Source file unavailable; no original can be viewed or downloaded.'}
            </p>
          )}
        </footer>
      )}
      {error !== '' && (
        <p class="form-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

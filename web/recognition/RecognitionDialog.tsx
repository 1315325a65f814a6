import { useRef, useState } from 'preact/hooks';
import { ModalDialog } from '../ui';
import { ConsentControls } from './ConsentControls';
import { dialogFailureText, type DialogFailure } from './dialogFailures';
import { FrameEditor } from './FrameEditor';
import { DropArea, SourceActions } from './PhotoSources';
import { RecognitionResults } from './RecognitionResults';
import type { RecognitionMode } from './recognitionRequests';
import { maxRegions } from './recognitionResult';
import { statusText } from './statusText';
import { useCamera } from './useCamera';
import { useFrames } from './useFrames';
import { usePhotoIntake } from './usePhotoIntake';
import { useRecognitionSearch } from './useRecognitionSearch';
import { useCloseOnSessionChange, useViewScope } from './useViewScope';

export interface RecognitionDialogProps {
  zh: boolean;
  onClose: () => void;
  onOpenSurface: (id: string) => void;
}

const steps = [
  ['选择照片', 'Choose a photo'],
  ['确定识别范围', 'Choose the area'],
  ['查看相近花色', 'Explore matches'],
] as const;

// Finding a pattern from a photo: choose, drop, paste or photograph a picture, decide what to
// search, agree to the upload, and open a found pattern's detail.
export function RecognitionDialog({ zh, onClose, onOpenSurface }: RecognitionDialogProps) {
  const [mode, setMode] = useState<RecognitionMode>('auto');
  const [error, setError] = useState<DialogFailure | undefined>(undefined);
  const [cancelled, setCancelled] = useState(false);
  const chooserRef = useRef<HTMLInputElement>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const openingRef = useRef(false);

  const scope = useViewScope();
  const search = useRecognitionSearch({
    alive: scope.alive,
    guest: scope.openedWithToken === '',
    setError,
  });
  const intake = usePhotoIntake({
    maxBytes: search.status?.maxBytes,
    alive: scope.alive,
    busy: search.running,
    onChoose: () => camera.close(),
    onRead: () => {
      search.stop();
      setError(undefined);
      setCancelled(false);
    },
    onTaken: () => {
      frames.reset();
      search.clearResult();
    },
    setError,
  });
  const camera = useCamera({
    videoRef,
    alive: scope.alive,
    setError,
    onPicture: intake.take,
  });
  const limit = search.status?.maxRegions ?? maxRegions;
  const frames = useFrames({
    limit,
    enabled: mode === 'manual' && !search.searching,
    onChange: search.clearResult,
    setError,
  });

  const { photo, reading } = intake;
  const { searching, result } = search;
  const busy = searching || reading;

  const stopWork = () => {
    search.stop();
    intake.abort();
  };
  const close = () => {
    stopWork();
    camera.close();
    search.abortProbe();
    onClose();
  };
  useCloseOnSessionChange(close);

  const canSend =
    photo !== undefined &&
    !busy &&
    search.status?.available === true &&
    (mode !== 'manual' || frames.frames.length > 0);
  const send = () => {
    if (!photo || !canSend || search.running()) return;
    camera.close();
    setError(undefined);
    setCancelled(false);
    search.start({
      mime: photo.mime,
      dataBase64: photo.base64,
      mode,
      regions: mode === 'manual' ? frames.frames : undefined,
    });
  };

  const openDetail = (id: string) => {
    if (openingRef.current || !scope.alive()) return;
    openingRef.current = true;
    stopWork();
    camera.close();
    try {
      onOpenSurface(id);
    } catch {
      setError('DETAIL_FAILED');
    } finally {
      openingRef.current = false;
    }
  };

  const step = result ? 3 : photo ? 2 : 1;

  return (
    <ModalDialog labelledBy="recognition-title" onClose={close} wide>
      <div class="recognition" onDragOver={(event) => event.preventDefault()} onDrop={intake.drop}>
        <header class="dialog-header">
          <div>
            <p class="eyebrow">TALVERO · VISUAL SEARCH</p>
            <h2 id="recognition-title">{zh ? '智能花色搜索' : 'Visual material search'}</h2>
          </div>
          <button
            type="button"
            class="ghost-button"
            aria-label={zh ? '关闭智能搜索' : 'Close visual search'}
            onClick={close}
          >
            ×
          </button>
        </header>
        <ol class="recognition-steps" aria-label={zh ? '识别流程' : 'Search workflow'}>
          {steps.map(([chinese, english], index) => (
            <li key={index} aria-current={step === index + 1 ? 'step' : undefined}>
              {zh ? chinese : english}
            </li>
          ))}
        </ol>
        <p class="small-print">
          {zh
            ? '仅在点击“同意上传并识别”后，将所选照片发送到当前服务器。匹配结果为相近花色，请核对实物。'
            : 'Your photo is sent to this server only after “Agree, upload and search”. Results are similar materials; check a physical sample.'}
        </p>
        <div class="recognition-status">
          <p role="status" data-ready={search.status?.available === true ? 'true' : undefined}>
            {statusText(search.probing, search.status, zh)}
          </p>
          <button
            type="button"
            class="ghost-button"
            disabled={search.probing || searching}
            onClick={search.retryProbe}
          >
            {zh ? '重试连接' : 'Retry connection'}
          </button>
        </div>
        <SourceActions
          zh={zh}
          busy={busy}
          reading={reading}
          hasPhoto={photo !== undefined}
          camera={camera}
          videoRef={videoRef}
          chooserRef={chooserRef}
          onChoose={intake.take}
          onClearPhoto={() => {
            stopWork();
            intake.clear();
            search.clearResult();
            frames.reset();
          }}
        />
        <div class="recognition-columns">
          <div class="recognition-work">
            {!photo ? (
              <DropArea zh={zh} disabled={busy || camera.starting} chooserRef={chooserRef} />
            ) : (
              <>
                <FrameEditor
                  zh={zh}
                  photo={photo}
                  mode={mode}
                  onMode={(next) => {
                    setMode(next);
                    search.clearResult();
                    frames.dropPending();
                  }}
                  busy={busy}
                  searching={searching}
                  frames={frames}
                  limit={limit}
                  resultBoxes={result?.regions.map((region) => region.bbox) ?? []}
                />
                <ConsentControls
                  zh={zh}
                  disabled={!canSend}
                  searching={searching}
                  upload={search.upload}
                  onSearch={send}
                  onCancel={() => {
                    stopWork();
                    setCancelled(true);
                  }}
                />
              </>
            )}
          </div>
          <RecognitionResults
            zh={zh}
            searching={searching}
            result={result}
            error={error ? dialogFailureText(error, zh) : ''}
            note={
              cancelled
                ? zh
                  ? '本次识别已取消，图片保留，可重试。'
                  : 'Search cancelled. The photo is retained; retry.'
                : ''
            }
            onOpen={openDetail}
          />
        </div>
      </div>
    </ModalDialog>
  );
}

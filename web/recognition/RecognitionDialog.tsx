import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getSessionToken, isLocalDevServer, subscribeSession } from '../core';
import { filesFromDrop } from '../host/droppedFiles';
import { ModalDialog } from '../ui';
import { CandidateCard } from './CandidateCard';
import { photoProblem, photoType } from './photoIntake';
import {
  probeRecognitionStatus,
  recognitionMessage,
  startRecognitionSearch,
  type RecognitionMode,
  type RecognitionSearch,
} from './recognitionRequests';
import { maxRegions, type RecognitionResult, type RecognitionStatus } from './recognitionResult';
import { boxFromPoints, normalizeBox, type Point, type RegionBox } from './regionBox';

export interface RecognitionDialogProps {
  zh: boolean;
  onClose: () => void;
  onOpenSurface: (id: string) => void;
}

interface Photo {
  name: string;
  url: string;
  mime: string;
  base64: string;
  bytes: number;
}

const probeLimitMs = 8_000;
const modes: readonly { mode: RecognitionMode; zh: string; en: string }[] = [
  { mode: 'auto', zh: '自动分区', en: 'Auto regions' },
  { mode: 'whole', zh: '整张检索', en: 'Whole image' },
  { mode: 'manual', zh: '手动框选', en: 'Select regions' },
];
const typedFields = [
  { zh: '左侧 %', en: 'Left %' },
  { zh: '顶部 %', en: 'Top %' },
  { zh: '宽度 %', en: 'Width %' },
  { zh: '高度 %', en: 'Height %' },
] as const;

function statusText(probing: boolean, status: RecognitionStatus | undefined, zh: boolean): string {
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

function outline(box: RegionBox, label: number, pending = false) {
  return (
    <span
      key={pending ? 'pending' : label}
      class={pending ? 'recognition-outline pending' : 'recognition-outline'}
      style={{
        left: `${box.x * 100}%`,
        top: `${box.y * 100}%`,
        width: `${box.width * 100}%`,
        height: `${box.height * 100}%`,
      }}
    >
      <span>{label}</span>
    </span>
  );
}

// Finding a pattern from a photo: choose, drop, paste or photograph a picture, decide what to
// search, agree to the upload, and open a found pattern's detail.
export function RecognitionDialog({ zh, onClose, onOpenSurface }: RecognitionDialogProps) {
  const [status, setStatus] = useState<RecognitionStatus | undefined>(undefined);
  const [probing, setProbing] = useState(true);
  const [probes, setProbes] = useState(0);
  const [photo, setPhoto] = useState<Photo | undefined>(undefined);
  const [reading, setReading] = useState(false);
  const [mode, setMode] = useState<RecognitionMode>('auto');
  const [frames, setFrames] = useState<RegionBox[]>([]);
  const [pendingFrame, setPendingFrame] = useState<RegionBox | undefined>(undefined);
  const [typed, setTyped] = useState(['25', '25', '50', '50']);
  const [result, setResult] = useState<RecognitionResult | undefined>(undefined);
  const [error, setError] = useState('');
  const [note, setNote] = useState('');
  const [searching, setSearching] = useState(false);
  const [upload, setUpload] = useState(0);
  const [cameraOn, setCameraOn] = useState(false);
  const [cameraStarting, setCameraStarting] = useState(false);

  const searchRef = useRef<RecognitionSearch | undefined>(undefined);
  const readerRef = useRef<FileReader | undefined>(undefined);
  const streamRef = useRef<MediaStream | undefined>(undefined);
  const videoRef = useRef<HTMLVideoElement>(null);
  const chooserRef = useRef<HTMLInputElement>(null);
  const surfaceRef = useRef<HTMLDivElement>(null);
  const dragRef = useRef<{ start: Point; pointerId: number } | undefined>(undefined);
  const workRef = useRef(0);
  const cameraRef = useRef(0);
  const probeRef = useRef<AbortController | undefined>(undefined);
  const photoUrlRef = useRef('');
  const openingRef = useRef(false);
  const aliveRef = useRef(true);
  const [openedWithToken] = useState(getSessionToken);

  const limit = status?.maxRegions ?? maxRegions;
  const alive = () => aliveRef.current && getSessionToken() === openedWithToken;

  const closeCamera = () => {
    cameraRef.current += 1;
    for (const track of streamRef.current?.getTracks() ?? []) track.stop();
    streamRef.current = undefined;
    setCameraOn(false);
    setCameraStarting(false);
  };

  const stopWork = () => {
    workRef.current += 1;
    searchRef.current?.cancel();
    searchRef.current = undefined;
    readerRef.current?.abort();
    readerRef.current = undefined;
    setSearching(false);
    setReading(false);
    setUpload(0);
  };

  const releasePhoto = () => {
    if (photoUrlRef.current !== '') URL.revokeObjectURL(photoUrlRef.current);
    photoUrlRef.current = '';
  };

  const close = () => {
    stopWork();
    closeCamera();
    probeRef.current?.abort();
    onClose();
  };
  const closeRef = useRef(close);
  useLayoutEffect(() => {
    closeRef.current = close;
  });

  // A sign-in, sign-out or server switch closes the view with everything it started.
  useLayoutEffect(() => {
    aliveRef.current = true;
    const unsubscribe = subscribeSession(() => closeRef.current());
    return () => {
      aliveRef.current = false;
      unsubscribe();
      workRef.current += 1;
      searchRef.current?.cancel();
      readerRef.current?.abort();
      cameraRef.current += 1;
      for (const track of streamRef.current?.getTracks() ?? []) track.stop();
      releasePhoto();
    };
  }, []);

  useLayoutEffect(() => {
    const controller = new AbortController();
    probeRef.current = controller;
    setStatus(undefined);
    setProbing(true);
    const timer = setTimeout(() => controller.abort(), probeLimitMs);
    probeRecognitionStatus(controller.signal)
      .then(
        (answer) => {
          if (probeRef.current === controller && alive()) setStatus(answer);
        },
        () => undefined, // a failed probe only means "not available"
      )
      .finally(() => {
        clearTimeout(timer);
        if (probeRef.current === controller && aliveRef.current) setProbing(false);
      });
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a probe per opening and per retry
  }, [probes]);

  const takePhoto = (file: File | undefined) => {
    if (!file || searchRef.current || readerRef.current) return;
    closeCamera();
    const problem = photoProblem(file, status?.maxBytes);
    if (problem) {
      setError(
        problem === 'TYPE'
          ? zh
            ? '请选择 JPG、PNG 或 WEBP 图片。'
            : 'Choose a JPG, PNG or WEBP image.'
          : recognitionMessage(new Error('TOO_LARGE'), zh),
      );
      return;
    }
    stopWork();
    const generation = workRef.current;
    const reader = new FileReader();
    readerRef.current = reader;
    setReading(true);
    setError('');
    setNote('');
    reader.addEventListener('load', () => {
      if (generation !== workRef.current || !alive()) return;
      readerRef.current = undefined;
      setReading(false);
      const url = typeof reader.result === 'string' ? reader.result : '';
      const comma = url.indexOf(',');
      if (comma < 0) {
        setError(recognitionMessage(new Error('INVALID_INPUT'), zh));
        return;
      }
      releasePhoto();
      photoUrlRef.current = URL.createObjectURL(file);
      setPhoto({
        name: file.name,
        url: photoUrlRef.current,
        mime: photoType(file) ?? file.type,
        base64: url.slice(comma + 1),
        bytes: file.size,
      });
      setFrames([]);
      setPendingFrame(undefined);
      setResult(undefined);
    });
    reader.addEventListener('error', () => {
      if (generation !== workRef.current || !alive()) return;
      readerRef.current = undefined;
      setReading(false);
      setError(zh ? '图片读取失败，请重试。' : 'Image could not be read. Retry.');
    });
    reader.readAsDataURL(file);
  };

  // Ctrl+V of a picture, wherever the focus is in the dialog.
  const takePhotoRef = useRef(takePhoto);
  useLayoutEffect(() => {
    takePhotoRef.current = takePhoto;
  });
  useLayoutEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      const pasted = [...(event.clipboardData?.files ?? [])].find((file) => photoType(file));
      if (!pasted) return;
      event.preventDefault();
      takePhotoRef.current(pasted);
    };
    document.addEventListener('paste', onPaste);
    return () => document.removeEventListener('paste', onPaste);
  }, []);

  const startCamera = async () => {
    if (!window.isSecureContext || !navigator.mediaDevices?.getUserMedia) {
      setError(
        zh
          ? '此窗口不支持相机访问，请使用“选择图片”。相机需要系统授权和安全环境。'
          : 'Camera unavailable in this window. Choose an image; camera requires a secure context and system permission.',
      );
      return;
    }
    cameraRef.current += 1;
    const generation = cameraRef.current;
    setCameraStarting(true);
    setError('');
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } },
        audio: false,
      });
      if (!alive() || generation !== cameraRef.current) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      for (const track of streamRef.current?.getTracks() ?? []) track.stop();
      streamRef.current = stream;
      setCameraOn(true);
    } catch {
      if (alive() && generation === cameraRef.current) {
        setError(
          zh
            ? '未能打开相机，可检查权限或选择已有图片。'
            : 'Camera could not open. Check permissions or choose a photo.',
        );
      }
    } finally {
      if (alive() && generation === cameraRef.current) setCameraStarting(false);
    }
  };

  // The live preview plays the stream once it is shown.
  useLayoutEffect(() => {
    const video = videoRef.current;
    if (!cameraOn || !video || !streamRef.current) return;
    video.srcObject = streamRef.current;
    video.play().catch(() => {
      closeCamera();
      setError(
        zh
          ? '相机无法播放，请改用选择图片。'
          : 'Camera preview unavailable. Choose an image instead.',
      );
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per stream shown
  }, [cameraOn]);

  const capture = () => {
    const video = videoRef.current;
    if (!video || video.videoWidth === 0 || video.videoHeight === 0) {
      setError(zh ? '相机画面尚未就绪，请稍后重试。' : 'Camera is not ready. Retry shortly.');
      return;
    }
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    canvas.getContext('2d')?.drawImage(video, 0, 0);
    const generation = cameraRef.current;
    canvas.toBlob(
      (blob) => {
        if (!alive() || generation !== cameraRef.current) return;
        closeCamera();
        if (blob) takePhoto(new File([blob], 'camera-photo.jpg', { type: 'image/jpeg' }));
      },
      'image/jpeg',
      0.95,
    );
  };

  const chooseMode = (next: RecognitionMode) => {
    setMode(next);
    setResult(undefined);
    setPendingFrame(undefined);
  };

  const changeFrames = (next: RegionBox[]) => {
    setFrames(next);
    setResult(undefined);
  };

  const position = (event: PointerEvent): Point => {
    const box = surfaceRef.current?.getBoundingClientRect();
    if (!box || box.width === 0 || box.height === 0) return { x: 0, y: 0 };
    return { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height };
  };

  const drawing = mode === 'manual' && !searching && frames.length < limit;

  const search = () => {
    const ready = photo && !searching && !reading && status?.available === true;
    if (!ready || searchRef.current || (mode === 'manual' && frames.length === 0)) return;
    closeCamera();
    workRef.current += 1;
    const generation = workRef.current;
    setSearching(true);
    setResult(undefined);
    setError('');
    setNote('');
    setUpload(0);
    const handle = startRecognitionSearch(
      {
        mime: photo.mime,
        dataBase64: photo.base64,
        mode,
        regions: mode === 'manual' ? frames : undefined,
      },
      (percent) => {
        if (generation === workRef.current && alive()) setUpload(percent);
      },
    );
    searchRef.current = handle;
    handle.promise
      .then(
        (found) => {
          if (generation === workRef.current && alive()) setResult(found);
        },
        (failure: unknown) => {
          if (generation !== workRef.current || !alive()) return;
          const guestRefused =
            openedWithToken === '' &&
            failure instanceof Error &&
            failure.message === 'AUTH_REQUIRED';
          setError(
            guestRefused
              ? zh
                ? '当前识别服务未允许游客访问，请检查服务器连接后重试。'
                : 'This recognition connection did not allow guest access. Check the server connection and retry.'
              : recognitionMessage(failure, zh),
          );
        },
      )
      .finally(() => {
        if (generation !== workRef.current || !alive()) return;
        searchRef.current = undefined;
        setSearching(false);
      });
  };

  const openDetail = (id: string) => {
    if (openingRef.current || !alive()) return;
    openingRef.current = true;
    stopWork();
    closeCamera();
    try {
      onOpenSurface(id);
    } catch {
      setError(
        zh
          ? '花色详情暂时无法打开，请刷新目录重试。'
          : 'Material details could not open. Refresh the catalogue and retry.',
      );
    } finally {
      openingRef.current = false;
    }
  };

  const addTyped = () => {
    const [x, y, width, height] = typed.map((text) =>
      text.trim() === '' ? Number.NaN : Number(text) / 100,
    );
    const box = normalizeBox({ x, y, width, height });
    if (!box) {
      setError(recognitionMessage(new Error('INVALID_INPUT'), zh));
      return;
    }
    changeFrames([...frames, box]);
    setError('');
  };

  const busy = searching || reading;
  const step = result ? 3 : photo ? 2 : 1;
  const outlines =
    mode === 'manual'
      ? [
          ...frames.map((box, index) => outline(box, index + 1)),
          ...(pendingFrame ? [outline(pendingFrame, frames.length + 1, true)] : []),
        ]
      : (result?.regions.map((region, index) => outline(region.bbox, index + 1)) ?? []);
  const chooseButton = (label: string) => (
    <button
      type="button"
      class="ghost-button"
      disabled={busy || cameraStarting}
      onClick={() => chooserRef.current?.click()}
    >
      {label}
    </button>
  );

  return (
    <ModalDialog labelledBy="recognition-title" onClose={close} wide>
      <div
        class="recognition"
        onDragOver={(event) => event.preventDefault()}
        onDrop={(event) => {
          event.preventDefault();
          if (busy) return;
          void filesFromDrop(event).then(
            (files) => takePhoto(files[0]),
            () => undefined,
          );
        }}
      >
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
          {[
            [zh ? '选择照片' : 'Choose a photo'],
            [zh ? '确定识别范围' : 'Choose the area'],
            [zh ? '查看相近花色' : 'Explore matches'],
          ].map(([label], index) => (
            <li key={index} aria-current={step === index + 1 ? 'step' : undefined}>
              {label}
            </li>
          ))}
        </ol>
        <p class="small-print">
          {zh
            ? '仅在点击“同意上传并识别”后，将所选照片发送到当前服务器。匹配结果为相近花色，请核对实物。'
            : 'Your photo is sent to this server only after “Agree, upload and search”. Results are similar materials; check a physical sample.'}
        </p>
        <div class="recognition-status">
          <p role="status" data-ready={status?.available === true ? 'true' : undefined}>
            {statusText(probing, status, zh)}
          </p>
          <button
            type="button"
            class="ghost-button"
            disabled={probing || searching}
            onClick={() => setProbes((n) => n + 1)}
          >
            {zh ? '重试连接' : 'Retry connection'}
          </button>
        </div>
        <div class="actions">
          {chooseButton(zh ? '选择图片' : 'Choose image')}
          <button
            type="button"
            class="ghost-button"
            disabled={busy || cameraStarting || cameraOn}
            onClick={() => void startCamera()}
          >
            {cameraStarting
              ? zh
                ? '等待相机授权…'
                : 'Waiting for camera…'
              : zh
                ? '使用相机'
                : 'Use camera'}
          </button>
          {(cameraOn || cameraStarting) && (
            <button type="button" class="ghost-button" onClick={closeCamera}>
              {zh ? '关闭相机' : 'Close camera'}
            </button>
          )}
          {photo && (
            <button
              type="button"
              class="ghost-button"
              disabled={busy}
              onClick={() => {
                stopWork();
                releasePhoto();
                setPhoto(undefined);
                setResult(undefined);
                setFrames([]);
                setPendingFrame(undefined);
              }}
            >
              {zh ? '清除照片' : 'Clear photo'}
            </button>
          )}
          <input
            ref={chooserRef}
            type="file"
            class="sr-only"
            tabIndex={-1}
            aria-hidden="true"
            accept="image/jpeg,image/png,image/webp"
            onChange={(event) => {
              const chosen = event.currentTarget.files?.[0];
              event.currentTarget.value = '';
              takePhoto(chosen);
            }}
          />
        </div>
        {reading && <p role="status">{zh ? '读取所选图片…' : 'Reading image…'}</p>}
        {cameraOn && (
          <div class="recognition-camera">
            <video ref={videoRef} autoplay muted playsInline />
            <button type="button" class="primary-button" onClick={capture}>
              {zh ? '拍摄此画面' : 'Capture frame'}
            </button>
          </div>
        )}
        <div class="recognition-columns">
          <div class="recognition-work">
            {!photo ? (
              <div class="recognition-drop">
                <h3>{zh ? '从一张花色照片开始' : 'Start with a material photo'}</h3>
                <p>
                  {zh
                    ? '拖入图片，或从电脑中选择。也可以使用上方相机拍摄。'
                    : 'Drop an image here or choose one from your computer. You can also use the camera above.'}
                </p>
                {chooseButton(zh ? '选择花色照片' : 'Choose material photo')}
                <p class="small-print">
                  {zh ? 'JPG、PNG、WEBP · 最大 6 MiB' : 'JPG, PNG, WEBP · Up to 6 MiB'}
                </p>
              </div>
            ) : (
              <>
                <div
                  class="recognition-modes"
                  role="group"
                  aria-label={zh ? '识别模式' : 'Search mode'}
                >
                  {modes.map((entry) => (
                    <button
                      key={entry.mode}
                      type="button"
                      aria-pressed={mode === entry.mode}
                      disabled={busy}
                      onClick={() => chooseMode(entry.mode)}
                    >
                      {zh ? entry.zh : entry.en}
                    </button>
                  ))}
                </div>
                <div
                  ref={surfaceRef}
                  class={drawing ? 'recognition-photo drawing' : 'recognition-photo'}
                  onPointerDown={(event) => {
                    if (!drawing || event.button !== 0) return;
                    event.preventDefault();
                    dragRef.current = { start: position(event), pointerId: event.pointerId };
                    setPendingFrame(undefined);
                    event.currentTarget.setPointerCapture(event.pointerId);
                  }}
                  onPointerMove={(event) => {
                    const drag = dragRef.current;
                    if (drag?.pointerId !== event.pointerId) return;
                    setPendingFrame(boxFromPoints(drag.start, position(event)));
                  }}
                  onPointerUp={(event) => {
                    const drag = dragRef.current;
                    dragRef.current = undefined;
                    setPendingFrame(undefined);
                    if (drag?.pointerId !== event.pointerId) return;
                    if (event.currentTarget.hasPointerCapture(event.pointerId)) {
                      event.currentTarget.releasePointerCapture(event.pointerId);
                    }
                    const box = boxFromPoints(drag.start, position(event));
                    if (box && frames.length < limit) changeFrames([...frames, box]);
                  }}
                  onPointerCancel={() => {
                    dragRef.current = undefined;
                    setPendingFrame(undefined);
                  }}
                  onLostPointerCapture={() => {
                    dragRef.current = undefined;
                    setPendingFrame(undefined);
                  }}
                >
                  <img
                    src={photo.url}
                    alt={zh ? '所选待识别图片' : 'Selected search image'}
                    draggable={false}
                  />
                  <div class="recognition-outlines" aria-hidden="true">
                    {outlines}
                  </div>
                </div>
                <p class="small-print">
                  <span data-no-i18n>{photo.name}</span>
                  {` · ${Math.round(photo.bytes / 1024)} KiB`}
                  {mode === 'manual' &&
                    (zh
                      ? ` · 拖动框选，已选 ${frames.length}/${limit} 区`
                      : ` · Drag to select (${frames.length}/${limit})`)}
                </p>
                {mode === 'manual' && (
                  <div class="recognition-frame-tools">
                    <div class="actions">
                      <button
                        type="button"
                        class="ghost-button"
                        disabled={searching || frames.length === 0}
                        onClick={() => changeFrames(frames.slice(0, -1))}
                      >
                        {zh ? '撤销上一框' : 'Undo region'}
                      </button>
                      <button
                        type="button"
                        class="ghost-button"
                        disabled={searching || frames.length === 0}
                        onClick={() => changeFrames([])}
                      >
                        {zh ? '清空框选' : 'Clear regions'}
                      </button>
                    </div>
                    <details>
                      <summary>
                        {zh
                          ? '使用百分比坐标框选（键盘）'
                          : 'Select by percentage coordinates (keyboard)'}
                      </summary>
                      <div class="recognition-typed">
                        {typedFields.map((field, index) => (
                          <label key={field.en} class="field">
                            <span>{zh ? field.zh : field.en}</span>
                            <input
                              type="number"
                              min={0}
                              max={100}
                              step={1}
                              value={typed[index]}
                              disabled={searching}
                              onInput={(event) => {
                                const value = event.currentTarget.value;
                                setTyped((fields) =>
                                  fields.map((old, i) => (i === index ? value : old)),
                                );
                              }}
                            />
                          </label>
                        ))}
                        <button
                          type="button"
                          class="ghost-button"
                          disabled={searching || frames.length >= limit}
                          onClick={addTyped}
                        >
                          {zh ? '添加区域' : 'Add region'}
                        </button>
                      </div>
                    </details>
                  </div>
                )}
                <div class="recognition-send">
                  <button
                    type="button"
                    class="primary-button"
                    disabled={
                      busy ||
                      status?.available !== true ||
                      (mode === 'manual' && frames.length === 0)
                    }
                    onClick={search}
                  >
                    {searching
                      ? zh
                        ? `上传 ${upload}% · 识别中…`
                        : `Upload ${upload}% · Searching…`
                      : zh
                        ? '同意上传并识别'
                        : 'Agree, upload and search'}
                  </button>
                  {searching && (
                    <>
                      <progress
                        max={100}
                        value={upload}
                        aria-label={zh ? '上传进度' : 'Upload progress'}
                      />
                      <button
                        type="button"
                        class="ghost-button"
                        onClick={() => {
                          stopWork();
                          setNote(
                            zh
                              ? '本次识别已取消，图片保留，可重试。'
                              : 'Search cancelled. The photo is retained; retry.',
                          );
                        }}
                      >
                        {zh ? '取消识别' : 'Cancel search'}
                      </button>
                    </>
                  )}
                </div>
              </>
            )}
          </div>
          <div class="recognition-results" aria-busy={searching}>
            {!result ? (
              <div class="recognition-waiting">
                <span aria-hidden="true">⌕</span>
                {searching ? (
                  <>
                    <strong>{zh ? '正在寻找相近花色' : 'Finding similar materials'}</strong>
                    <p>
                      {zh
                        ? '可以取消本次识别，照片会保留供重试。'
                        : 'You can cancel this search; your selected photo is retained.'}
                    </p>
                  </>
                ) : (
                  <>
                    <strong>{zh ? '匹配花色将在这里显示' : 'Your matches appear here'}</strong>
                    <p>
                      {zh
                        ? '支持整图识别、自动分区和最多 6 区手动框选。'
                        : 'Search the whole image, use automatic regions or select up to 6 areas.'}
                    </p>
                  </>
                )}
              </div>
            ) : (
              <>
                <h3>{zh ? '相近候选' : 'Similar candidates'}</h3>
                <p class="small-print">
                  {zh
                    ? '每区最多 5 组；同图的不同系列与钢板记录单独保留。相似度不是型号正确概率，请核对实物样品。'
                    : 'Up to 5 groups per region; series and steel variants retain separate records. Similarity is not correctness probability. Check physical samples.'}
                </p>
                {result.regions.length === 0 && (
                  <p>
                    {zh
                      ? '未找到可展示区域，可换图或手动框选重试。'
                      : 'No regions found. Choose another image or select manually.'}
                  </p>
                )}
                {result.regions.map((region, index) => (
                  <section key={region.id} class="recognition-region">
                    <h4>{zh ? `区域 ${index + 1}` : `Region ${index + 1}`}</h4>
                    {region.candidates.length === 0 ? (
                      <p>
                        {zh
                          ? '当前目录无可展示候选，可换图或框选重试。'
                          : 'No candidates in the current catalogue. Change image or region and retry.'}
                      </p>
                    ) : (
                      <div class="recognition-candidates">
                        {region.candidates.map((candidate) => (
                          <CandidateCard
                            key={candidate.id}
                            candidate={candidate}
                            zh={zh}
                            onOpen={openDetail}
                          />
                        ))}
                      </div>
                    )}
                  </section>
                ))}
              </>
            )}
            {error !== '' && (
              <p class="form-error" role="alert">
                {error}
              </p>
            )}
            {note !== '' && <p role="status">{note}</p>}
          </div>
        </div>
      </div>
    </ModalDialog>
  );
}

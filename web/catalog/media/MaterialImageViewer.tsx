import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { MaterialImage, type FitBox } from '../MaterialImage';
import {
  anchorFractions,
  anchorShift,
  clampScale,
  fitBoxOf,
  maxScale,
  minScale,
  viewerKeyAction,
  wheelScale,
  zoomStep,
} from './viewerZoom';
import type { MediaView } from './mediaItem';

export interface MaterialImageViewerProps {
  src: string;
  name: string;
  code: string;
  series?: string;
  zh: boolean;
  titleId: string;
  onBack: () => void;
  preview?: boolean;
  preserveOrientation?: boolean;
  initialView?: MediaView;
}

interface Anchor {
  fractions: [number, number];
  x: number;
  y: number;
}

interface Drag {
  pointerId: number;
  x: number;
  y: number;
  left: number;
  top: number;
}

// One high-resolution picture to zoom (wheel, buttons, keys, double-click) and pan (drag).
export function MaterialImageViewer({
  src,
  name,
  code,
  series,
  zh,
  titleId,
  onBack,
  preview = false,
  preserveOrientation = false,
  initialView = 'full',
}: MaterialImageViewerProps) {
  const [scale, setScale] = useState(minScale);
  const [reloads, setReloads] = useState(0);
  const [dragging, setDragging] = useState(false);
  const [fitBox, setFitBox] = useState<FitBox | undefined>(undefined);
  const stageRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const scaleRef = useRef(scale);
  const anchorRef = useRef<Anchor | undefined>(undefined);
  const dragRef = useRef<Drag | undefined>(undefined);
  const initialAppliedRef = useRef(false);

  const pictureBox = () =>
    stageRef.current?.querySelector('.material-image')?.getBoundingClientRect();

  const fit = () => {
    anchorRef.current = undefined;
    scaleRef.current = minScale;
    setScale(minScale);
    stageRef.current?.scrollTo({ left: 0, top: 0, behavior: 'instant' });
  };

  const zoom = (target: number, point?: { x: number; y: number }) => {
    const stage = stageRef.current;
    const next = clampScale(target);
    if (!stage || next === scaleRef.current) return;
    const stageBox = stage.getBoundingClientRect();
    const x = point?.x ?? stageBox.left + stage.clientWidth / 2;
    const y = point?.y ?? stageBox.top + stage.clientHeight / 2;
    const box = pictureBox();
    const fractions = box && anchorFractions(box, x, y);
    anchorRef.current = fractions ? { fractions, x, y } : undefined;
    scaleRef.current = next;
    setScale(next);
  };

  // After the layout at the new scale, the point under the anchor is put back in place.
  useLayoutEffect(() => {
    const anchor = anchorRef.current;
    const stage = stageRef.current;
    const box = pictureBox();
    anchorRef.current = undefined;
    if (!anchor || !stage || !box) return;
    const [dx, dy] = anchorShift(box, anchor.fractions, anchor.x, anchor.y);
    stage.scrollLeft += dx;
    stage.scrollTop += dy;
  }, [scale]);

  useLayoutEffect(() => {
    closeRef.current?.focus({ preventScroll: true });
  }, []);

  // The fit box follows the stage's size; a real change of size fits the picture again.
  useLayoutEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    let size = '';
    const measure = () => {
      const box = fitBoxOf(stage.clientWidth, stage.clientHeight);
      const next = `${box.width}x${box.height}`;
      if (next === size) return;
      size = next;
      setFitBox(box);
      fit();
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(stage);
    return () => observer.disconnect();
  }, []);

  // The wheel is the stage's own: the page behind never scrolls with it.
  const zoomRef = useRef(zoom);
  useLayoutEffect(() => {
    zoomRef.current = zoom;
  });
  useLayoutEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    const onWheel = (event: WheelEvent) => {
      const target = wheelScale(
        scaleRef.current,
        event.deltaY,
        event.deltaMode,
        stage.clientHeight,
      );
      if (target === undefined) return;
      event.preventDefault();
      zoomRef.current(target, { x: event.clientX, y: event.clientY });
    };
    stage.addEventListener('wheel', onWheel, { passive: false });
    return () => stage.removeEventListener('wheel', onWheel);
  }, []);

  const onReady = () => {
    if (initialAppliedRef.current || initialView === 'full') return;
    initialAppliedRef.current = true;
    scaleRef.current = 2;
    setScale(2);
    requestAnimationFrame(() => {
      const stage = stageRef.current;
      if (!stage) return;
      stage.scrollLeft = (stage.scrollWidth - stage.clientWidth) / 2;
      stage.scrollTop = initialView === 'upper' ? 0 : stage.scrollHeight;
    });
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const action = viewerKeyAction(event);
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    if (action === 'fit') fit();
    else zoom(scaleRef.current + (action === 'zoom-in' ? zoomStep : -zoomStep));
  };

  const onPointerDown = (event: PointerEvent) => {
    const stage = stageRef.current;
    if (!stage || event.button !== 0 || !event.isPrimary || scaleRef.current <= minScale) return;
    const box = stage.getBoundingClientRect();
    // A press on the scroll bars scrolls, it does not drag.
    if (
      event.clientX - box.left >= stage.clientWidth ||
      event.clientY - box.top >= stage.clientHeight
    ) {
      return;
    }
    event.preventDefault();
    stage.focus({ preventScroll: true });
    stage.setPointerCapture(event.pointerId);
    dragRef.current = {
      pointerId: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      left: stage.scrollLeft,
      top: stage.scrollTop,
    };
    setDragging(true);
  };

  const onPointerMove = (event: PointerEvent) => {
    const drag = dragRef.current;
    const stage = stageRef.current;
    if (!drag || !stage || event.pointerId !== drag.pointerId) return;
    stage.scrollLeft = drag.left - (event.clientX - drag.x);
    stage.scrollTop = drag.top - (event.clientY - drag.y);
  };

  const endDrag = (event: PointerEvent) => {
    if (dragRef.current?.pointerId !== event.pointerId) return;
    dragRef.current = undefined;
    setDragging(false);
  };

  const title = code || name;
  const helpId = `${titleId}-help`;
  return (
    <div class="material-viewer">
      <header class="material-viewer-header">
        <div>
          <p class="eyebrow">
            {preview ? (zh ? '花色预览' : 'Material preview') : zh ? '原图查看' : 'Original image'}
          </p>
          <h2 id={titleId}>{title}</h2>
          {series && <p class="material-viewer-subtitle">{series}</p>}
        </div>
        <button ref={closeRef} type="button" class="ghost-button" onClick={onBack}>
          {preview ? (zh ? '关闭预览 ×' : 'Close preview ×') : zh ? '返回预览' : 'Back to preview'}
        </button>
      </header>
      <div
        class="material-viewer-tools"
        role="group"
        aria-label={zh ? '图片查看工具' : 'Image controls'}
      >
        <button
          type="button"
          class="ghost-button"
          aria-label={zh ? '缩小图片' : 'Zoom out'}
          disabled={scale <= minScale}
          onClick={() => zoom(scale - zoomStep)}
        >
          −
        </button>
        <span aria-live="polite" aria-label={zh ? '图片缩放比例' : 'Image zoom level'}>
          {Math.round(scale * 100)}%
        </span>
        <button
          type="button"
          class="ghost-button"
          aria-label={zh ? '放大图片' : 'Zoom in'}
          disabled={scale >= maxScale}
          onClick={() => zoom(scale + zoomStep)}
        >
          +
        </button>
        <button type="button" class="ghost-button" onClick={fit}>
          {zh ? '适合窗口' : 'Fit to window'}
        </button>
        <button type="button" class="ghost-button" onClick={() => setReloads((n) => n + 1)}>
          {zh ? '重新加载' : 'Reload'}
        </button>
      </div>
      <div
        ref={stageRef}
        class="material-viewer-stage"
        role="region"
        tabIndex={0}
        aria-label={
          zh ? '高清图片缩放和拖动查看区域' : 'Zoomable and pannable high-resolution image'
        }
        aria-describedby={helpId}
        data-pannable={scale > minScale ? 'true' : undefined}
        data-dragging={dragging ? 'true' : undefined}
        onKeyDown={onKeyDown}
        onDblClick={(event) => {
          if (scaleRef.current > minScale) fit();
          else zoom(2, { x: event.clientX, y: event.clientY });
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
      >
        {/* As wide as the zoomed picture, so the stage scrolls over all of it. */}
        <div class="material-viewer-canvas">
          <MaterialImage
            key={reloads}
            src={src}
            alt={title}
            loading="eager"
            fit="contain"
            naturalFrame
            keepOrientation={preserveOrientation}
            fitBox={fitBox}
            scale={scale}
            onReady={onReady}
            unavailableText={
              zh
                ? '高清图片加载失败，请点击“重新加载”重试'
                : 'High-resolution image unavailable. Select Reload to retry.'
            }
          />
        </div>
      </div>
      <p id={helpId} class="small-print">
        {zh
          ? '滚轮缩放 · 拖动查看 · 双击复位或放大'
          : 'Wheel to zoom · Drag to explore · Double-click to zoom or reset'}
        {' · '}
        {zh ? '+ / − 缩放 · 0 适合窗口 · Esc 返回' : '+ / − zoom · 0 fit · Esc back'}
      </p>
    </div>
  );
}

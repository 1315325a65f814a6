import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { MaterialImageViewer } from './MaterialImageViewer';
import { isVisualization, pickBilingual, resolveMediaUrl, type MediaItem } from './mediaItem';
import { clickSuppressMs, swipeOutcome, type SwipeStart } from './swipe';

export interface MediaAlbumProps {
  items: readonly MediaItem[];
  zh: boolean;
  title: string;
}

let albums = 0;

// One picture of a list at a time: arrows, swipe, numbered thumbnails, and an enlarged view in
// the zoom-and-pan viewer.
export function MediaAlbum({ items, zh, title }: MediaAlbumProps) {
  const identity = JSON.stringify(items.map((item) => [item.id, item.url, item.view]));
  const [state, setState] = useState({ identity, index: 0, expanded: false });
  const [failed, setFailed] = useState<string | undefined>(undefined);
  const [reloads, setReloads] = useState(0);
  const [titleId] = useState(() => `talvero-album-${(albums += 1)}`);
  const swipeRef = useRef<SwipeStart | undefined>(undefined);
  const suppressUntilRef = useRef(0);
  const mainRef = useRef<HTMLButtonElement>(null);

  // A new list starts over on its first item, collapsed.
  const current = state.identity === identity ? state : { identity, index: 0, expanded: false };
  const index = Math.min(current.index, Math.max(0, items.length - 1));
  const item = items[index] as MediaItem | undefined;
  const itemKey = item ? `${item.id}\n${item.url}` : '';
  const isFailed = failed === itemKey && itemKey !== '';

  const setIndex = (next: number) =>
    setState({ identity, index: Math.min(items.length - 1, Math.max(0, next)), expanded: false });
  const setExpanded = (expanded: boolean) => setState({ identity, index, expanded });

  const collapse = () => {
    setExpanded(false);
    requestAnimationFrame(() => mainRef.current?.focus({ preventScroll: true }));
  };

  // Escape closes the enlarged album before anything else on the page hears it.
  useLayoutEffect(() => {
    if (!current.expanded) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      collapse();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  });

  if (!item) {
    return (
      <p class="media-album-empty">{zh ? '该分类暂无图片。' : 'No images in this category yet.'}</p>
    );
  }

  const large = resolveMediaUrl(item.url);
  const small = resolveMediaUrl(item.thumbnail) || large;
  const caption = pickBilingual(item.label, zh) || title;
  const view = item.view ?? 'full';

  if (current.expanded && large !== '') {
    return (
      <div class="media-album expanded">
        <MaterialImageViewer
          key={`${item.id}\n${item.url}\n${view}`}
          src={large}
          name={caption}
          code=""
          zh={zh}
          titleId={titleId}
          onBack={collapse}
          preview
          preserveOrientation
          initialView={view}
        />
      </div>
    );
  }

  const crop = view !== 'full';
  const onPointerDown = (event: PointerEvent) => {
    if (event.isPrimary && event.button === 0) {
      swipeRef.current = {
        pointerId: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        time: event.timeStamp,
      };
    } else {
      swipeRef.current = undefined;
      suppressUntilRef.current = event.timeStamp + clickSuppressMs;
    }
  };
  const onPointerEnd = (event: PointerEvent, cancelled: boolean) => {
    const start = swipeRef.current;
    if (!start || start.pointerId !== event.pointerId) return;
    swipeRef.current = undefined;
    const outcome = swipeOutcome(start, {
      x: event.clientX,
      y: event.clientY,
      time: event.timeStamp,
      cancelled,
    });
    if (outcome.suppressClick) suppressUntilRef.current = event.timeStamp + clickSuppressMs;
    if (outcome.step !== 0) setIndex(index + outcome.step);
  };

  return (
    <div class="media-album">
      <button
        ref={mainRef}
        type="button"
        class={[
          'media-album-main',
          item.portrait && 'portrait',
          crop && 'texture-crop',
          crop && `view-${view}`,
        ]
          .filter(Boolean)
          .join(' ')}
        aria-label={`${zh ? '查看大图' : 'Open large image'}: ${caption}`}
        disabled={large === '' || isFailed}
        onPointerDown={onPointerDown}
        onPointerUp={(event) => onPointerEnd(event, false)}
        onPointerCancel={(event) => onPointerEnd(event, true)}
        onClick={(event) => {
          // A keyboard activation has no pointer position and always counts.
          const pointer = event.detail > 0;
          if (pointer && event.timeStamp < suppressUntilRef.current) return;
          setExpanded(true);
        }}
        onKeyDown={(event) => {
          if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
          event.preventDefault();
          setIndex(index + (event.key === 'ArrowLeft' ? -1 : 1));
        }}
      >
        {large === '' || isFailed ? (
          <span class="media-album-unavailable">{zh ? '图片暂不可用' : 'Image unavailable'}</span>
        ) : (
          <>
            <img
              key={`${itemKey}\n${reloads}`}
              src={small}
              alt=""
              loading="lazy"
              decoding="async"
              draggable={false}
              onError={() => setFailed(itemKey)}
            />
            <span class="media-album-badge" aria-hidden="true">
              {zh ? '点击放大' : 'Enlarge'}
            </span>
          </>
        )}
      </button>
      {isFailed && (
        <button
          type="button"
          class="ghost-button"
          onClick={() => {
            setFailed(undefined);
            setReloads((n) => n + 1);
          }}
        >
          {zh ? '重新加载图片' : 'Reload image'}
        </button>
      )}
      <div class="media-album-caption">
        <button
          type="button"
          class="ghost-button"
          aria-label={zh ? '上一张图片' : 'Previous image'}
          disabled={index === 0}
          onClick={() => setIndex(index - 1)}
        >
          ←
        </button>
        <span aria-live="polite">
          {caption} {index + 1} / {items.length}
        </span>
        <button
          type="button"
          class="ghost-button"
          aria-label={zh ? '下一张图片' : 'Next image'}
          disabled={index === items.length - 1}
          onClick={() => setIndex(index + 1)}
        >
          →
        </button>
      </div>
      {item.caption && <p class="small-print">{pickBilingual(item.caption, zh)}</p>}
      {isVisualization(item.kind) && (
        <p class="small-print">
          {zh
            ? '空间与产品效果仅作搭配参考，材质颜色与纹理请以实物样板为准。'
            : 'Visualizations illustrate combinations. Confirm surface colour and grain with a physical sample.'}
        </p>
      )}
      {items.length > 1 && (
        <div class="media-album-strip" role="group" aria-label={zh ? '图片视角' : 'Image views'}>
          {items.map((entry, position) => (
            <button
              key={entry.id}
              type="button"
              aria-pressed={position === index}
              aria-label={pickBilingual(entry.label, zh) || `${title} ${position + 1}`}
              onClick={() => setIndex(position)}
            >
              <img
                src={resolveMediaUrl(entry.thumbnail) || resolveMediaUrl(entry.url)}
                alt=""
                loading="lazy"
                draggable={false}
              />
              <span>{position + 1}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

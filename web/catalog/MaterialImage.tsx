import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

export interface FitBox {
  width: number;
  height: number;
}

export interface MaterialImageProps {
  src: string;
  alt: string;
  unavailableText: string;
  loading?: 'lazy' | 'eager';
  fit?: 'cover' | 'contain';
  // The frame takes the picture's own ratio once it has loaded.
  naturalFrame?: boolean;
  // Landscape pictures stay landscape instead of turning to fill a portrait frame.
  keepOrientation?: boolean;
  // In natural-frame mode: the box to fit in (pixels) and the zoom on top of it. Without a box
  // the picture fits 54 % of the window height and the window width.
  fitBox?: FitBox;
  scale?: number;
  // A failed picture is asked for again when this changes (a list's reload, say).
  retry?: number;
  onReady?: () => void;
}

interface Picture {
  src: string;
  retry: number;
  status: 'loading' | 'ready' | 'failed';
  width: number;
  height: number;
}

const portraitRatio = 3 / 4;

function frameWidth(ratio: number, fitBox: FitBox | undefined, scale: number): string {
  if (fitBox) return `${Math.min(fitBox.height * ratio, fitBox.width) * scale}px`;
  return `calc(min(54vh * ${ratio}, 100vw) * ${scale})`;
}

// Every pattern picture: a portrait frame that landscape pictures are turned to fill, a loading
// status while the picture comes, and the given text where there is no picture.
export function MaterialImage({
  src,
  alt,
  unavailableText,
  loading = 'lazy',
  fit = 'cover',
  naturalFrame = false,
  keepOrientation = false,
  fitBox,
  scale = 1,
  retry = 0,
  onReady,
}: MaterialImageProps) {
  const fresh: Picture = { src, retry, status: 'loading', width: 0, height: 0 };
  const [loaded, setLoaded] = useState<Picture>(fresh);
  // A new source starts loading afresh, whatever the previous one did; so does a failed one
  // on a new attempt.
  const current = loaded.src === src && (loaded.status !== 'failed' || loaded.retry === retry);
  const picture: Picture = current ? loaded : fresh;
  const ready = picture.status === 'ready';
  const landscape = picture.width > picture.height;
  const turned = ready && !keepOrientation && landscape;

  let ratio = portraitRatio;
  if (naturalFrame && ready && picture.height > 0 && picture.width > 0) {
    ratio = keepOrientation
      ? picture.width / picture.height
      : Math.min(picture.width, picture.height) / Math.max(picture.width, picture.height);
  }

  const latestOnReadyRef = useRef(onReady);
  useLayoutEffect(() => {
    latestOnReadyRef.current = onReady;
  });
  // Runs once the frame has taken the picture's shape.
  useEffect(() => {
    if (ready) latestOnReadyRef.current?.();
  }, [ready, src]);

  const frameStyle = naturalFrame
    ? {
        width: frameWidth(ratio, fitBox, scale),
        maxWidth: '100%',
        marginInline: 'auto',
        aspectRatio: String(ratio),
      }
    : { width: '100%', aspectRatio: String(ratio) };
  // Turned a quarter clockwise, the picture's box is the frame's height wide and its width high.
  const pictureStyle = turned
    ? {
        top: '50%',
        left: '50%',
        width: `${100 / ratio}%`,
        height: `${100 * ratio}%`,
        transform: 'translate(-50%, -50%) rotate(90deg)',
      }
    : { top: '0', left: '0', width: '100%', height: '100%' };

  const showPicture = src !== '' && picture.status !== 'failed';
  return (
    <div
      class={naturalFrame ? 'material-image natural' : 'material-image'}
      style={{ position: 'relative', overflow: 'hidden', ...frameStyle }}
    >
      {showPicture ? (
        <img
          key={src}
          src={src}
          alt={alt}
          loading={loading}
          decoding="async"
          draggable={false}
          style={{ position: 'absolute', objectFit: fit, ...pictureStyle }}
          onLoad={(event) => {
            const { naturalWidth, naturalHeight } = event.currentTarget;
            setLoaded({ ...fresh, status: 'ready', width: naturalWidth, height: naturalHeight });
          }}
          onError={() => setLoaded({ ...fresh, status: 'failed' })}
        />
      ) : (
        <span class="material-image-unavailable" role="status">
          {unavailableText}
        </span>
      )}
      {showPicture && !ready && (
        <span class="material-image-loading" role="status">
          图片加载中 / Loading image…
        </span>
      )}
    </div>
  );
}

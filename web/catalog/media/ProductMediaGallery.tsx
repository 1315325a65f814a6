import { useLayoutEffect, useState } from 'preact/hooks';
import { apiRequest } from '../../core';
import { MediaAlbum } from './MediaAlbum';
import { readMediaItems, type MediaItem } from './mediaItem';

export const mediaCategories = [
  { key: 'sheet', zh: '整板', en: 'Full sheet' },
  { key: 'render', zh: '空间应用', en: 'Spaces' },
  { key: 'product', zh: '产品展示', en: 'Products' },
  { key: 'texture', zh: '纹理细节', en: 'Texture' },
] as const;

export type MediaCategoryKey = (typeof mediaCategories)[number]['key'];

export interface ProductMediaGalleryProps {
  id: string;
  audience: string;
  zh: boolean;
  fallback: string;
}

type MediaByCategory = ReadonlyMap<string, MediaItem[]>;

function readCategories(answer: unknown): MediaByCategory {
  const categories = (answer as { categories?: unknown } | undefined)?.categories;
  const map = new Map<string, MediaItem[]>();
  if (!Array.isArray(categories)) return map;
  for (const entry of categories as unknown[]) {
    const { key, items } = (entry ?? {}) as { key?: unknown; items?: unknown };
    if (typeof key === 'string') map.set(key, readMediaItems(items));
  }
  return map;
}

// The items of a category: the server's, even when empty; for the full sheet, the pattern's own
// preview until the server says otherwise (pending, failed, or no such category).
export function categoryItems(
  media: MediaByCategory | undefined,
  key: MediaCategoryKey,
  fallback: string,
): MediaItem[] {
  const sent = media?.get(key);
  if (sent) return sent;
  if (key !== 'sheet' || fallback === '') return [];
  return [
    {
      id: 'fallback-sheet',
      url: fallback,
      thumbnail: fallback,
      label: { zh: '整板', en: 'Full sheet' },
      view: 'full',
      portrait: true,
    },
  ];
}

// A pattern's pictures by category, read for an audience.
export function ProductMediaGallery({ id, audience, zh, fallback }: ProductMediaGalleryProps) {
  const [media, setMedia] = useState<MediaByCategory | undefined>(undefined);
  const [failed, setFailed] = useState(false);
  const [retries, setRetries] = useState(0);
  const [category, setCategory] = useState<MediaCategoryKey>('sheet');

  useLayoutEffect(() => {
    const request = new AbortController();
    setFailed(false);
    apiRequest(
      `/media/products/${encodeURIComponent(id)}?audience=${encodeURIComponent(audience)}`,
      {
        signal: request.signal,
      },
    ).then(
      (answer) => {
        if (!request.signal.aborted) setMedia(readCategories(answer));
      },
      () => {
        if (!request.signal.aborted) setFailed(true);
      },
    );
    return () => request.abort();
  }, [id, audience, retries]);

  const chosen = mediaCategories.find((entry) => entry.key === category) ?? mediaCategories[0];
  const items = categoryItems(media, category, fallback);
  const label = zh ? chosen.zh : chosen.en;
  return (
    <section class="media-gallery" aria-label={zh ? '花色多视角图库' : 'Surface media gallery'}>
      <div
        class="media-gallery-tabs"
        role="group"
        aria-label={zh ? '图片分类' : 'Image categories'}
      >
        {mediaCategories.map((entry) => (
          <button
            key={entry.key}
            type="button"
            aria-pressed={entry.key === category}
            onClick={() => setCategory(entry.key)}
          >
            {zh ? entry.zh : entry.en}
          </button>
        ))}
      </div>
      {failed && (
        <p class="notice">
          {zh
            ? '效果图暂未同步，原有花色资料仍可查看。'
            : 'Media sync unavailable. Existing surface information remains available.'}{' '}
          <button type="button" class="link-button" onClick={() => setRetries((n) => n + 1)}>
            {zh ? '重试' : 'Retry'}
          </button>
        </p>
      )}
      <MediaAlbum key={`${id}\n${category}`} items={items} zh={zh} title={label} />
      {category === 'texture' && items.length > 0 && (
        <p class="small-print">
          {zh
            ? '整张、上部与下部为同一材质图的不同视野；原文件请使用详情中的原图下载。'
            : 'Full, upper and lower are views of the same surface image. Use original downloads in details for the source file.'}
        </p>
      )}
    </section>
  );
}

import { useState } from 'preact/hooks';
import {
  isLocalDevServer,
  maxListQueryLength,
  pickText,
  useCursorPager,
  useScrollMemory,
} from '../../core';
import { useLanguage } from '../../i18n';
import { CursorPageControls } from '../../ui';
import type { CatalogItem } from '../catalogItem';
import { resolveServerImage } from '../resolveServerImage';

export type SelectionKind = 'favorites' | 'views';

export interface SelectionEntry {
  surfaceId: string;
  slug?: string;
}

export interface SelectionListViewProps {
  kind: SelectionKind;
  surfaces: readonly CatalogItem[];
  onOpen: (id: string) => void;
  onAuthFail: (failure: unknown) => boolean;
}

// The pattern of an entry: by its id, else by its path identifier when it has one.
export function matchSurface(
  entry: SelectionEntry,
  surfaces: readonly CatalogItem[],
): CatalogItem | undefined {
  return (
    surfaces.find((item) => item.id === entry.surfaceId) ??
    (entry.slug ? surfaces.find((item) => item.slug === entry.slug) : undefined)
  );
}

// The customer's saved patterns or recently viewed ones, as tiles of their patterns.
export function SelectionListView({ kind, surfaces, onOpen, onAuthFail }: SelectionListViewProps) {
  const zh = useLanguage() === 'zh';
  const pager = useCursorPager<SelectionEntry>({
    endpoint: kind === 'favorites' ? '/me/favorites' : '/me/views',
    listName: `selection:${kind}`,
    noPageNotice: () =>
      isLocalDevServer()
        ? pickText(
            '服务器尚未支持收藏和足迹分页，请更新后端。',
            'Update the server to enable saved and history pagination.',
          )
        : pickText(
            '服务暂时不可用，请稍后重试。',
            'The service is temporarily unavailable. Please retry later.',
          ),
    onFailure: (failure) => void onAuthFail(failure),
  });
  const [grid, setGrid] = useState<HTMLElement | null>(null);
  const key = JSON.stringify([
    'selection',
    kind,
    pager.query,
    pager.filter,
    pager.cursors.length,
    pager.cursors.at(-1),
  ]);
  useScrollMemory(key, pager.loaded && !pager.loading, grid);

  return (
    <section class="selection-list" aria-busy={pager.loading}>
      <h2>
        {kind === 'favorites'
          ? zh
            ? '收藏夹'
            : 'Saved surfaces'
          : zh
            ? '浏览足迹'
            : 'Recently viewed'}
      </h2>
      <div class="pane-filters">
        <input
          type="search"
          aria-label={zh ? '搜索花色 ID / 路径标识' : 'Search surface ID / slug'}
          placeholder={zh ? '花色 ID / 路径标识' : 'Surface ID / slug'}
          maxLength={maxListQueryLength}
          value={pager.query}
          onInput={(event) => pager.changeQuery(event.currentTarget.value)}
        />
      </div>
      <CursorPageControls pager={pager} refreshLabel={zh ? '刷新' : 'Refresh'} />
      {pager.notice !== '' && (
        <p class="notice" role="alert">
          {pager.notice}
        </p>
      )}
      {pager.loading && (
        <p role="status">{zh ? '读取收藏或足迹…' : 'Loading saved surfaces or history…'}</p>
      )}
      {pager.loaded && !pager.loading && pager.items.length === 0 && (
        <p>{zh ? '没有匹配的记录' : 'No matching records'}</p>
      )}
      <div ref={setGrid} class="selection-grid">
        {pager.items.map((entry) => {
          const surface = matchSurface(entry, surfaces);
          const name = surface
            ? zh
              ? surface.name.zh
              : surface.name.en || surface.name.zh
            : entry.slug || entry.surfaceId;
          return (
            <button
              key={entry.surfaceId}
              type="button"
              class="selection-tile"
              disabled={pager.loading || !surface}
              onClick={() => surface && onOpen(surface.id)}
            >
              {surface && surface.thumbnail !== '' ? (
                <img
                  src={resolveServerImage(surface.thumbnail)}
                  alt={name}
                  loading="lazy"
                  data-no-i18n
                />
              ) : (
                <span class="selection-placeholder">{zh ? '图待补' : 'Photo pending'}</span>
              )}
              <strong data-no-i18n>{name}</strong>
              <span>
                {surface
                  ? surface.code || (zh ? '编号待确认' : 'Code pending')
                  : zh
                    ? '花色暂时读不到，记录仍保留'
                    : 'Surface unavailable; record retained'}
              </span>
            </button>
          );
        })}
      </div>
      {kind === 'views' && (
        <p class="small-print">
          {zh
            ? '每个账号保留最近 60 条；再次浏览会改变排序，可刷新首页。'
            : 'Up to 60 records per account. Reopening a surface changes the order; refresh the first page.'}
        </p>
      )}
    </section>
  );
}

import type { ComponentType } from 'preact';
import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  describeCustomerError,
  getSessionToken,
  isLocalDevServer,
  useAccountScope,
  useAccountValue,
} from '../../core';
import { useLanguage } from '../../i18n';
import type { CatalogItem } from '../catalogItem';
import { fetchLibraryItem } from '../libraryItem';
import { MaterialDetailDialog } from '../detail/MaterialDetailDialog';
import { ApplicationSpaces } from '../media/ApplicationSpaces';
import {
  allSeries,
  libraryKey,
  libraryPath,
  maxQueryLength,
  readLibraryAnswer,
  type SeriesTab,
} from './libraryAnswer';
import { LibraryGrid } from './LibraryGrid';
import { MaterialTile } from './MaterialTile';
import { builtInTabs, nextSeriesTabs } from './seriesTabs';
import { readSteelMap, withSteelOptions, type SteelMap } from './steelMap';
import { syncNoteText } from './syncNote';

// What the library hands to the frame when it sends a guest to sign-in, and gets back after.
export interface LibraryHandOver {
  query?: string;
  series?: string;
  surfaceId?: string;
}

export type AuthFailHandler = (failure: unknown) => boolean;

export interface MaterialLibraryViewProps {
  guest: boolean;
  initial?: LibraryHandOver;
  onLogin: (state: LibraryHandOver) => void;
  onCart: (count: number) => void;
  onAuthFail: AuthFailHandler;
  // The photo search; it gets the way back into the library with a found pattern.
  PhotoSearch?: ComponentType<PhotoSearchHost>;
}

export interface PhotoSearchHost {
  onClose: () => void;
  onOpenSurface: (id: string) => void;
}

const noSteel: SteelMap = new Map();

// The pattern library: every pattern of the catalogue that matches the search and the series,
// as tiles; a pattern opens in its detail dialog.
export function MaterialLibraryView({
  guest,
  initial,
  onLogin,
  onCart,
  onAuthFail,
  PhotoSearch,
}: MaterialLibraryViewProps) {
  const language = useLanguage();
  const zh = language === 'zh';
  const scope = useAccountScope();
  const [query, setQuery] = useAccountValue('customer-catalog:query', initial?.query ?? '');
  const [series, setSeries] = useAccountValue(
    'customer-catalog:series',
    initial?.series ?? allSeries,
  );
  const [items, setItems] = useState<CatalogItem[]>([]);
  const [tabs, setTabs] = useState<readonly SeriesTab[]>(builtInTabs);
  const [openItem, setOpenItem] = useState<CatalogItem | null>(null);
  const [searching, setSearching] = useState(false);
  const [steel, setSteel] = useState<SteelMap>(noSteel);
  const [note, setNote] = useState('');
  const [loading, setLoading] = useState(true);
  const [readable, setReadable] = useState(false);
  const [loaded, setLoaded] = useState({ key: '', generation: 0 });
  const [reloads, setReloads] = useState(0);

  const loadGenerationRef = useRef(0);
  const openingGenerationRef = useRef(0);
  // The frame's state for this view applies to its first load only.
  const initialSurfaceRef = useRef(initial?.surfaceId);
  const steelRef = useRef(steel);
  // The list for handlers, kept here rather than read from state: V8 gives all closures of a
  // render one shared scope, so one closure naming the state would keep every list an effect of
  // an older render still holds (a whole catalogue behind a narrowed search).
  const itemsRef = useRef<CatalogItem[]>([]);
  const latestRef = useRef({ onAuthFail, onCart, guest });
  useLayoutEffect(() => {
    steelRef.current = steel;
    latestRef.current = { onAuthFail, onCart, guest };
  });

  const open = useCallback(
    (item: CatalogItem, record: boolean) => {
      openingGenerationRef.current += 1;
      setSearching(false);
      setOpenItem(withSteelOptions(item, steelRef.current));
      if (!record || latestRef.current.guest) return;
      apiRequest(`/me/views/${item.id}`, { method: 'PUT' }).catch(() => {
        if (scope.valid()) setNote(zh ? '浏览足迹保存失败' : 'Could not save browsing history');
      });
    },
    [scope, zh],
  );

  // The steel reference, once per view; without it tiles show each pattern's own options.
  useLayoutEffect(() => {
    let alive = true;
    apiRequest('/catalog/steel-reference').then(
      (answer) => {
        if (alive) setSteel(readSteelMap(answer));
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  // The cart badge, for each account the view sees.
  useLayoutEffect(() => {
    if (guest || getSessionToken() === '') return;
    apiRequest<{ item?: { items?: unknown } }>('/sample-carts/current').then(
      (answer) => {
        if (!scope.valid()) return;
        const entries = answer?.item?.items;
        latestRef.current.onCart(Array.isArray(entries) ? entries.length : 0);
      },
      () => undefined,
    );
  }, [guest, scope]);

  // Every edit of the search and every series, language or account change loads the list;
  // older answers are dropped by the generation, not aborted.
  useLayoutEffect(() => {
    loadGenerationRef.current += 1;
    const generation = loadGenerationRef.current;
    const current = () => generation === loadGenerationRef.current && scope.valid();
    const key = libraryKey(query, series);
    const localServer = isLocalDevServer();
    setLoading(true);
    apiRequest(libraryPath(query, series)).then(
      (raw) => {
        if (!current()) return;
        const answer = readLibraryAnswer(raw);
        setReadable(answer.readable);
        setLoaded({ key, generation });
        itemsRef.current = answer.items;
        setItems(answer.items);
        setOpenItem((shown) => {
          if (!shown) return shown;
          const fresh = answer.items.find((item) => item.id === shown.id);
          return fresh ? withSteelOptions(fresh, steelRef.current) : null;
        });
        const wantedId = initialSurfaceRef.current;
        if (wantedId !== undefined) {
          initialSurfaceRef.current = undefined;
          const wanted = answer.items.find((item) => item.id === wantedId);
          if (wanted) open(wanted, false);
        }
        setTabs((shown) => nextSeriesTabs(shown, answer.items, answer.categories));
        setNote(syncNoteText(answer.readable, localServer, answer.sourcePath, zh));
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current()) return;
        setReadable(false);
        if (!latestRef.current.onAuthFail(failure)) {
          setNote(
            describeCustomerError(
              failure,
              zh ? 'zh' : 'en',
              '花色资料暂时无法加载，请稍后重试。',
              'Could not load the material catalogue. Please retry later.',
            ),
          );
        }
        setLoading(false);
      },
    );
  }, [query, series, zh, scope, reloads, open]);

  // The end of the view drops every late answer and pending opening.
  useLayoutEffect(
    () => () => {
      loadGenerationRef.current += 1;
      openingGenerationRef.current += 1;
    },
    [],
  );

  const key = libraryKey(query, series);

  const openFromSearch = (id: string) => {
    const listed = itemsRef.current.find((item) => item.id === id);
    if (listed) {
      open(listed, true);
      return;
    }
    const token = getSessionToken();
    openingGenerationRef.current += 1;
    const generation = openingGenerationRef.current;
    fetchLibraryItem(id).then(
      (item) => {
        const current =
          generation === openingGenerationRef.current &&
          getSessionToken() === token &&
          scope.valid();
        if (current && item) open(item, true);
      },
      (failure: unknown) => {
        if (generation !== openingGenerationRef.current) return;
        if (!latestRef.current.onAuthFail(failure)) {
          setNote(
            zh
              ? '花色详情暂不可读，请刷新目录重试。'
              : 'Material unavailable. Refresh the catalogue and retry.',
          );
        }
      },
    );
  };

  // Closing the photo search drops an opening it started that has not arrived yet.
  const closePhotoSearch = useCallback(() => {
    openingGenerationRef.current += 1;
    setSearching(false);
  }, []);

  const handOver = (): LibraryHandOver => ({ query, series, surfaceId: openItem?.id });
  const requireLogin = () => {
    if (!guest && getSessionToken() !== '') return true;
    onLogin(handOver());
    return false;
  };
  const detailAuthFail = (failure: unknown) => {
    if ((failure as { status?: unknown }).status === 401) onLogin(handOver());
    return onAuthFail(failure);
  };

  const filtered = query !== '' || series !== allSeries;
  const count = loading
    ? zh
      ? '正在读取花色…'
      : 'Loading surfaces…'
    : readable
      ? `${items.length} ${zh ? '条目录花色' : 'catalogue materials'}`
      : zh
        ? '目录未能同步'
        : 'Library sync unavailable';

  // A new load keeps the tiles that stay and asks again for pictures that failed.
  const openTile = useCallback((item: CatalogItem) => open(item, true), [open]);
  const tile = useCallback(
    (item: CatalogItem) => (
      <MaterialTile
        item={item}
        steelOptions={steel.get(item.id) ?? item.steelOptions}
        zh={zh}
        retry={loaded.generation}
        onOpen={openTile}
      />
    ),
    [steel, zh, loaded.generation, openTile],
  );
  return (
    <div class="material-library">
      <header class="material-library-header">
        <div>
          <p class="eyebrow">{zh ? '岚朔 · 材质选材' : 'TALVERO · Material library'}</p>
          <h1>{zh ? '找到适合空间的材质' : 'Find a surface for your space'}</h1>
          <p class="lead">
            {zh
              ? '按系列浏览，按编码查找。查看材质细节，再加入选材单。'
              : 'Browse by series or search by code. Explore the details, then add to your selection.'}
          </p>
        </div>
        <button
          type="button"
          class="ghost-button"
          disabled={loading}
          onClick={() => setReloads((n) => n + 1)}
        >
          {loading ? (zh ? '正在刷新…' : 'Refreshing…') : zh ? '刷新花色' : 'Refresh library'}
        </button>
      </header>

      <div class="material-search-row">
        <button
          type="button"
          class="primary-button material-photo-search"
          aria-label={zh ? '拍照或选图找花色' : 'Find a surface by camera or photo'}
          onClick={() => {
            openingGenerationRef.current += 1;
            setOpenItem(null);
            setSearching(true);
          }}
        >
          {zh ? '拍照 / 选图找花色' : 'Camera / visual search'}
        </button>
        <label class="material-search">
          <span class="sr-only">{zh ? '搜索花色' : 'Search surfaces'}</span>
          <input
            id="talvero-catalog-search"
            type="search"
            maxLength={maxQueryLength}
            placeholder={zh ? '输入花色编码、名称或系列' : 'Search by code, name or series'}
            value={query}
            onInput={(event) => setQuery(event.currentTarget.value.slice(0, maxQueryLength))}
          />
        </label>
        {filtered && (
          <button
            type="button"
            class="ghost-button"
            onClick={() => {
              setQuery('');
              setSeries(allSeries);
            }}
          >
            {zh ? '清除筛选' : 'Clear filters'}
          </button>
        )}
      </div>

      <div
        class="material-series-tabs"
        role="group"
        aria-label={zh ? '按系列筛选' : 'Filter by series'}
      >
        {[{ key: allSeries, zh: '全部', en: 'All' }, ...tabs].map((tab) => (
          <button
            key={tab.key}
            type="button"
            aria-pressed={series === tab.key}
            onClick={() => setSeries(tab.key)}
          >
            {zh ? tab.zh : tab.en || tab.zh}
          </button>
        ))}
      </div>

      <div class="material-results" aria-live="polite" aria-busy={loading}>
        <strong>{count}</strong>
        <span>
          {zh
            ? '资料待核验 · 缺图或缺型号标黄，请以实物样品为准。'
            : 'Details await verification. Missing images or codes are marked yellow; confirm physical samples.'}
        </span>
      </div>

      <ApplicationSpaces zh={zh} />

      {note !== '' && (
        <div class="material-sync-note" role="status">
          <span>{note}</span>
          <button
            type="button"
            class="ghost-button"
            disabled={loading}
            onClick={() => setReloads((n) => n + 1)}
          >
            {zh ? '重试' : 'Retry'}
          </button>
        </div>
      )}

      <LibraryGrid
        items={items}
        memoryKey={key}
        active={!loading && readable && loaded.key === key}
        tile={tile}
      />

      {!loading && readable && items.length === 0 && (
        <div class="material-empty">
          <h2>{zh ? '暂无匹配花色' : 'No matching surfaces'}</h2>
          <p>
            {zh
              ? '尝试其他编码或系列，或清除筛选。'
              : 'Try another code or series, or clear the filters.'}
          </p>
        </div>
      )}

      {openItem && (
        <MaterialDetailDialog
          surface={openItem}
          onClose={() => setOpenItem(null)}
          onAdded={onCart}
          onAuthFail={detailAuthFail}
          onRequireLogin={requireLogin}
        />
      )}
      {searching && !openItem && PhotoSearch && (
        <PhotoSearch onClose={closePhotoSearch} onOpenSurface={openFromSearch} />
      )}
    </div>
  );
}

import { useLayoutEffect, useState } from 'preact/hooks';
import { MaterialImage, readCatalogItems, resolveServerImage, type CatalogItem } from '../catalog';
import { apiRequest } from '../core';
import { LanguageSwitch, useLanguage } from '../i18n';

export interface CustomerHomePageProps {
  authenticated: boolean;
  onBrowse: () => void;
  onLogin: () => void;
}

type LoadStatus = 'loading' | 'ready' | 'offline';

// The first three patterns that have a preview picture, in the server's order.
export function choosePreviews(items: readonly CatalogItem[]): CatalogItem[] {
  return items.filter((item) => item.thumbnail !== '').slice(0, 3);
}

export function CustomerHomePage({ authenticated, onBrowse, onLogin }: CustomerHomePageProps) {
  const zh = useLanguage() === 'zh';
  const [previews, setPreviews] = useState<CatalogItem[]>([]);
  const [status, setStatus] = useState<LoadStatus>('loading');
  const [retries, setRetries] = useState(0);

  // A layout effect: leaving the page aborts the request at once, not a frame later.
  useLayoutEffect(() => {
    const request = new AbortController();
    setStatus('loading');
    apiRequest<{ items?: unknown }>('/catalog/library', { signal: request.signal })
      .then((answer) => {
        if (request.signal.aborted) return;
        const items = readCatalogItems(answer?.items);
        setPreviews(choosePreviews(items));
        setStatus('ready');
      })
      .catch(() => {
        if (!request.signal.aborted) setStatus('offline');
      });
    return () => request.abort();
  }, [retries]);

  return (
    <div class="customer-home">
      <LanguageSwitch />
      <div class="home-text">
        <p class="eyebrow">TALVERO · {zh ? '岚朔材料' : 'Material collection'}</p>
        <h1>
          {zh ? '为你的空间，' : 'Materials for the'}
          <br />
          {zh ? '寻找合适的材质。' : 'spaces you imagine.'}
        </h1>
        <p class="lead">
          {zh
            ? '浏览真实花色，按编码和系列找到你的选择。'
            : 'Explore our material library. Find your selection by code or collection.'}
        </p>
        <div class="actions">
          <button type="button" class="primary-button" onClick={onBrowse}>
            {zh ? '进入花色库 →' : 'Explore materials →'}
          </button>
          {!authenticated && (
            <button type="button" class="ghost-button" onClick={onLogin}>
              {zh ? '登录 / 注册' : 'Sign in / Register'}
            </button>
          )}
        </div>
        <p class="home-access-note">
          {zh
            ? '花色浏览与搜索无需登录。登录后可下载原图、保存选材和联系客服。'
            : 'Browse and search without an account. Sign in to download originals, save selections and contact an advisor.'}
        </p>
        {status === 'offline' && (
          <div class="home-offline" role="status">
            <p>
              {zh
                ? '暂时连不上材质库，请检查网络或服务连接后重试。'
                : 'The material library is offline. Check your connection and retry.'}
            </p>
            <button type="button" class="ghost-button" onClick={() => setRetries((n) => n + 1)}>
              {zh ? '重试连接' : 'Retry connection'}
            </button>
          </div>
        )}
      </div>
      <section
        class="home-previews"
        aria-label={zh ? '花色预览' : 'Material previews'}
        aria-busy={status === 'loading'}
      >
        {previews.length > 0 ? (
          previews.map((item) => (
            <button
              key={item.id}
              type="button"
              class="home-preview"
              aria-label={zh ? '浏览花色库' : 'Browse materials'}
              onClick={onBrowse}
            >
              <MaterialImage
                src={resolveServerImage(item.thumbnail)}
                alt={zh ? item.name.zh : item.name.en || item.name.zh}
                unavailableText={zh ? '材质预览暂不可用' : 'Material preview unavailable'}
              />
              <span class="home-preview-caption">{item.code || item.seriesLabel}</span>
            </button>
          ))
        ) : (
          <div class="home-mark" aria-hidden="true">
            <span class="brand-mark">T</span>
            <span>TALVERO</span>
          </div>
        )}
      </section>
    </div>
  );
}

import { Fragment } from 'preact';
import type { CatalogItem } from '../catalogItem';
import { MatchNote, matchHighlightClass } from '../matchBadge';
import { MaterialImage } from '../MaterialImage';
import { resolveServerImage } from '../resolveServerImage';
import { shownSteelOptions } from './steelMap';

export interface MaterialTileProps {
  item: CatalogItem;
  // The steel reference's options for the pattern, else its own.
  steelOptions: readonly string[];
  zh: boolean;
  // The list's load: a picture that failed is asked for again on the next one.
  retry: number;
  onOpen: (item: CatalogItem) => void;
}

export function seriesLine(item: CatalogItem, zh: boolean): string {
  if (zh) return item.seriesLabel || item.series || '系列待核验';
  return item.seriesLabelEn || item.seriesLabel || item.series || 'Series pending';
}

export function displayName(item: CatalogItem, zh: boolean): string {
  return zh ? item.name.zh : item.name.en || item.name.zh;
}

function statusLine(item: CatalogItem, zh: boolean): string {
  if (item.sourceVerified) return zh ? '源文件已核验 · 查看详情' : 'Source verified · View details';
  if (item.verificationStatus === 'verified') {
    return zh ? '资料已核验 · 查看详情' : 'Verified data · View details';
  }
  return zh ? '资料待核验 · 查看详情' : 'Data pending · View details';
}

// One pattern of the library grid.
export function MaterialTile({ item, steelOptions, zh, retry, onOpen }: MaterialTileProps) {
  const name = displayName(item, zh);
  const steel = shownSteelOptions(steelOptions);
  const highlight = matchHighlightClass(item);
  return (
    <button
      type="button"
      class={highlight ? `material-tile ${highlight}` : 'material-tile'}
      onClick={() => onOpen(item)}
    >
      <MaterialImage
        src={resolveServerImage(item.thumbnail)}
        alt={name}
        retry={retry}
        unavailableText={
          item.thumbnail !== ''
            ? zh
              ? '图片加载失败，刷新重试'
              : 'Image unavailable. Refresh to retry.'
            : zh
              ? '预览图待补充'
              : 'Preview unavailable'
        }
      />
      <span class="material-tile-series">{seriesLine(item, zh)}</span>
      <strong class="material-tile-name">{name}</strong>
      <span class="material-tile-steel">
        {zh ? '钢板' : 'Steel plate'}
        {' · '}
        {steel.length === 0
          ? zh
            ? '待确认'
            : 'Pending confirmation'
          : // One text per option, so that the translator can look each one up.
            steel.map((option, index) => (
              <Fragment key={index}>
                {index > 0 && ' / '}
                {option}
              </Fragment>
            ))}
      </span>
      <MatchNote item={item} />
      <span class="material-tile-status">{statusLine(item, zh)}</span>
    </button>
  );
}

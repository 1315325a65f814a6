import { useLanguage } from '../i18n';
import type { CatalogItem } from './catalogItem';

type MatchFields = Pick<CatalogItem, 'matchStatus' | 'matchNote'>;

// A pattern whose catalogue row and picture could not be matched.
function unmatched(item: MatchFields): boolean {
  return item.matchStatus?.startsWith('missing-') === true;
}

// The tile's highlight class, or none.
export function matchHighlightClass(item: MatchFields): string | undefined {
  return unmatched(item) ? 'material-match-yellow' : undefined;
}

export function MatchNote({ item }: { item: MatchFields }) {
  const zh = useLanguage() === 'zh';
  if (!unmatched(item)) return null;
  const label =
    item.matchStatus === 'missing-model'
      ? zh
        ? '原表未填写型号 · 图片待补'
        : 'Model missing in source; image unavailable'
      : zh
        ? '未找到对应图片'
        : 'Matching image unavailable';
  return (
    <span class="material-match-note">
      {label}
      {item.matchNote && (
        <>
          {' · '}
          <span data-no-i18n>{item.matchNote}</span>
        </>
      )}
    </span>
  );
}

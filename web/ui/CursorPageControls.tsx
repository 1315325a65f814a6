import { useLanguage } from '../i18n';
import type { CursorPager } from '../core';

export interface CursorPageControlsProps {
  pager: Pick<
    CursorPager<unknown>,
    | 'cursors'
    | 'total'
    | 'nextCursor'
    | 'loaded'
    | 'loading'
    | 'refresh'
    | 'first'
    | 'previous'
    | 'next'
  >;
  // The list's own name for its refresh, for example "刷新订单" / "Refresh orders".
  refreshLabel: string;
  // An action of the list is running.
  busy?: boolean;
  // Lists that count something other than matches word the label themselves.
  pageLabel?: (page: number, total: number) => string;
}

// Refresh, first, previous and next of a cursor-paged list, and once a page has loaded, where
// the list stands. The page number is the depth of the cursor stack.
export function CursorPageControls({
  pager,
  refreshLabel,
  busy = false,
  pageLabel,
}: CursorPageControlsProps) {
  const zh = useLanguage() === 'zh';
  const page = pager.cursors.length;
  const halted = pager.loading || busy;
  const onFirstPage = page <= 1;
  return (
    <div class="cursor-pager">
      <button type="button" class="ghost-button" disabled={halted} onClick={pager.refresh}>
        {refreshLabel}
      </button>
      <button
        type="button"
        class="ghost-button"
        disabled={halted || onFirstPage}
        onClick={pager.first}
      >
        {zh ? '返回首页' : 'First page'}
      </button>
      <button
        type="button"
        class="ghost-button"
        disabled={halted || onFirstPage}
        onClick={pager.previous}
      >
        {zh ? '上一页' : 'Previous'}
      </button>
      <button
        type="button"
        class="ghost-button"
        disabled={halted || pager.nextCursor === null}
        onClick={pager.next}
      >
        {zh ? '下一页' : 'Next'}
      </button>
      {pager.loaded && (
        <span class="cursor-pager-label">
          {pageLabel
            ? pageLabel(page, pager.total)
            : zh
              ? `第 ${page} 页 · 匹配 ${pager.total} 条`
              : `Page ${page} · ${pager.total} matches`}
        </span>
      )}
    </div>
  );
}

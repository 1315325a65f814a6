import { useRef } from 'preact/hooks';
import type { Language } from '../i18n';
import { panelId, sections, tabId, type SectionKey } from './sections';

export interface TabBarProps {
  language: Language;
  section: SectionKey;
  cartCount: number;
  unreadCount: number;
  onSelect: (section: SectionKey) => void;
}

const keyMoves: Record<string, (index: number, count: number) => number> = {
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_, n) => n - 1,
};

export function TabBar({ language, section, cartCount, unreadCount, onSelect }: TabBarProps) {
  const zh = language === 'zh';
  const tabs = useRef<HTMLDivElement>(null);

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const move = keyMoves[event.key];
    if (!move) return;
    event.preventDefault();
    const target = sections[move(index, sections.length)].key;
    onSelect(target);
    tabs.current?.querySelector<HTMLElement>(`#${tabId(target)}`)?.focus();
  };

  return (
    <div
      ref={tabs}
      class="customer-tabs"
      role="tablist"
      aria-label={zh ? '客户端分区' : 'Sections'}
    >
      {sections.map(({ key, zh: zhLabel, en }, index) => {
        const selected = key === section;
        const count = key === 'cart' ? cartCount : key === 'service' ? unreadCount : 0;
        return (
          <button
            key={key}
            id={tabId(key)}
            type="button"
            role="tab"
            class={selected ? 'active' : undefined}
            aria-selected={selected}
            aria-controls={panelId(key)}
            tabIndex={selected ? 0 : -1}
            onClick={() => onSelect(key)}
            onKeyDown={(event) => onKeyDown(event, index)}
          >
            {zh ? zhLabel : en}
            {count !== 0 && `（${count}）`}
            {key === 'service' && count !== 0 && (
              <span class="sr-only">{zh ? `，${count} 条未读` : `, ${count} unread`}</span>
            )}
          </button>
        );
      })}
    </div>
  );
}

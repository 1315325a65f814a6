import { useEffect, useRef } from 'preact/hooks';
import type { Language } from '../i18n';
import { accountPanes, type AccountPane } from './sections';

export interface AccountMenuProps {
  language: Language;
  account: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onPane: (pane: AccountPane) => void;
  onSignOut: () => void;
}

const items: readonly { pane: AccountPane | 'signout'; zh: string; en: string }[] = [
  ...accountPanes,
  { pane: 'signout', zh: '退出登录', en: 'Sign out' },
];

function PersonIcon() {
  return (
    <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" focusable="false">
      <circle cx="12" cy="8" r="4" fill="currentColor" />
      <path d="M4 20c0-4 3.6-6 8-6s8 2 8 6" fill="currentColor" />
    </svg>
  );
}

export function AccountMenu({
  language,
  account,
  open,
  onOpenChange,
  onPane,
  onSignOut,
}: AccountMenuProps) {
  const zh = language === 'zh';
  const area = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const name = account || (zh ? '我的账户' : 'My account');
  const menuItems = () =>
    Array.from(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);

  useEffect(() => {
    if (!open) return;
    menuItems()[0]?.focus();
    const onPointerDown = (event: PointerEvent) => {
      if (!area.current?.contains(event.target as Node)) onOpenChange(false);
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [open, onOpenChange]);

  const onMenuKeyDown = (event: KeyboardEvent) => {
    const all = menuItems();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const next: Record<string, number> = {
      ArrowDown: (at + 1) % all.length,
      ArrowUp: (at - 1 + all.length) % all.length,
      Home: 0,
      End: all.length - 1,
    };
    if (event.key === 'Escape') {
      event.preventDefault();
      onOpenChange(false);
      trigger.current?.focus();
    } else if (event.key in next) {
      event.preventDefault();
      all[next[event.key]]?.focus();
    }
  };

  const onFocusOut = (event: FocusEvent) => {
    if (open && !area.current?.contains(event.relatedTarget as Node | null)) onOpenChange(false);
  };

  return (
    <div class="customer-account" ref={area} onFocusOut={onFocusOut}>
      <button
        ref={trigger}
        type="button"
        class="customer-account-trigger"
        aria-label={zh ? '账户菜单' : 'Account menu'}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => onOpenChange(!open)}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown') {
            event.preventDefault();
            onOpenChange(true);
          }
        }}
      >
        <span class="customer-avatar" aria-hidden="true" data-no-i18n>
          {account ? Array.from(account)[0] : <PersonIcon />}
        </span>
        <span class="customer-account-name" data-no-i18n={account ? true : undefined}>
          {name}
        </span>
        <span aria-hidden="true">⌄</span>
      </button>
      {open && (
        <div class="customer-account-menu">
          <p class="customer-account-heading" data-no-i18n={account ? true : undefined}>
            {name}
          </p>
          <div
            ref={menu}
            role="menu"
            aria-label={zh ? '账户操作' : 'Account actions'}
            onKeyDown={onMenuKeyDown}
          >
            {items.map((item) => (
              <button
                key={item.pane}
                type="button"
                role="menuitem"
                tabIndex={-1}
                class={item.pane === 'signout' ? 'customer-account-signout' : undefined}
                onClick={() => (item.pane === 'signout' ? onSignOut() : onPane(item.pane))}
              >
                {zh ? item.zh : item.en}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

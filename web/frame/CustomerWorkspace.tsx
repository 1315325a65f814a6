import { useEffect, useState } from 'preact/hooks';
import { appRole, clearSession, sessionExpiredEvent } from '../core';
import { LanguageSwitch, useLanguage } from '../i18n';
import { CustomerFrame, type FramePage } from './CustomerFrame';
import { appTitles } from './documentTitle';
import { Wordmark } from './Wordmark';

// The shell of one server's session: created anew for every server address.
export function CustomerWorkspace() {
  const zh = useLanguage() === 'zh';
  const [page, setPage] = useState<FramePage>('home');

  useEffect(() => {
    document.title = appTitles[appRole];
    const onExpired = () => clearSession();
    window.addEventListener(sessionExpiredEvent, onExpired);
    return () => window.removeEventListener(sessionExpiredEvent, onExpired);
  }, []);

  return (
    <div class="customer-app">
      <a class="skip-link" href="#main">
        {zh ? '跳到主要内容' : 'Skip to main content'}
      </a>
      <main id="main" tabIndex={-1}>
        {page !== 'home' && (
          <header class="customer-topbar">
            <Wordmark />
            <LanguageSwitch />
          </header>
        )}
        <CustomerFrame onPageChange={setPage} />
      </main>
    </div>
  );
}

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  clearSession,
  getSessionToken,
  guardedNavigate,
  isTransientFailure,
  isUnauthorized,
  pickText,
  sessionExpiredEvent,
  signOut,
  usePollingLoop,
  useSessionToken,
} from '../core';
import {
  MaterialLibraryView,
  SimilarPatternsSlot,
  type LibraryHandOver,
  type PhotoSearchHost,
  type SimilarPatternsHost,
} from '../catalog';
import { hostBridge, openSectionEvent } from '../host/bridge';
import { AccountView } from '../account';
import { ServiceChatView } from '../conversations';
import { SampleCartView } from '../orders';
import { RecognitionDialog, SimilarPatterns } from '../recognition';
import { useLanguage } from '../i18n';
import { AccountMenu } from './AccountMenu';
import { CustomerHomePage } from './CustomerHomePage';
import { frameTitle } from './documentTitle';
import { GuestSectionPanel } from './GuestSectionPanel';
import { RenderFailureBoundary } from './RenderFailureBoundary';
import { SignInPanel } from './SignInPanel';
import { panelId, sections, tabId, type AccountPane, type SectionKey } from './sections';
import { TabBar } from './TabBar';

// Returns true when the failure was an expired session and the frame took it over.
export type AuthFailHandler = (failure: unknown) => boolean;

// What the frame shows: a section, or the sign-in panel in place of the sections.
export type FramePage = SectionKey | 'signin';

export interface CustomerFrameProps {
  onPageChange?: (page: FramePage) => void;
}

const unreadPollMs = 6_000;

function scrollToTop() {
  document.querySelector('.customer-app')?.scrollTo({ top: 0, behavior: 'instant' });
  window.scrollTo({ top: 0, behavior: 'instant' });
}

// The library's photo search, in the language shown.
function PhotoSearch({ onClose, onOpenSurface }: PhotoSearchHost) {
  const zh = useLanguage() === 'zh';
  return <RecognitionDialog zh={zh} onClose={onClose} onOpenSurface={onOpenSurface} />;
}

// Patterns like the one in a detail dialog.
const similarPatterns = (host: SimilarPatternsHost) => <SimilarPatterns {...host} />;

// Where the focus goes when what held it left with the old page: the sign-in panel's phone
// field, the home page's first action, or the heading of the section shown (of the part it
// marks as the landing, when it has one).
function landFocus(frame: HTMLElement): void {
  const active = document.activeElement;
  if (active && active !== document.body && active.isConnected) return;
  const target =
    frame.querySelector<HTMLElement>('#talvero-signin-phone') ??
    frame.querySelector<HTMLElement>('.customer-home .actions button') ??
    frame.querySelector<HTMLElement>('.customer-section [data-landing] :is(h1, h2)') ??
    frame.querySelector<HTMLElement>('.customer-section h1, .customer-section h2');
  if (!target) return;
  if (target.matches('h1, h2')) target.tabIndex = -1;
  target.focus({ preventScroll: true });
}

export function CustomerFrame({ onPageChange }: CustomerFrameProps) {
  const language = useLanguage();
  const zh = language === 'zh';
  const token = useSessionToken();

  const [section, setSection] = useState<SectionKey>('home');
  const [confirmed, setConfirmed] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);
  const [returnSection, setReturnSection] = useState<SectionKey>('browse');
  const [backTarget, setBackTarget] = useState<SectionKey>('home');
  const [cartCount, setCartCount] = useState(0);
  const [unreadCount, setUnreadCount] = useState(0);
  const [notice, setNotice] = useState('');
  const [account, setAccount] = useState('');
  const [menuOpen, setMenuOpen] = useState(false);
  const [accountPane, setAccountPane] = useState<AccountPane>('overview');
  const [handOver, setHandOver] = useState<LibraryHandOver | undefined>(undefined);

  const signedIn = confirmed && token !== '';
  // Asynchronous callbacks read the section shown now, not the one of their render.
  const sectionRef = useRef(section);
  const unreadRef = useRef(0);
  useLayoutEffect(() => {
    sectionRef.current = section;
    unreadRef.current = unreadCount;
  });

  const onAuthFail = useCallback<AuthFailHandler>((failure) => {
    if (!isUnauthorized(failure)) return false;
    const current = sectionRef.current;
    clearSession();
    setConfirmed(false);
    setCartCount(0);
    setReturnSection(current === 'home' ? 'browse' : current);
    setBackTarget(current);
    setNotice(
      pickText(
        '登录已过期，请重新输入手机号登录。',
        'Session expired — sign in again with your phone and PIN.',
      ),
    );
    setSignInOpen(true);
    return true;
  }, []);

  useLayoutEffect(() => {
    const onExpired = () => {
      const current = sectionRef.current;
      setConfirmed(false);
      setUnreadCount(0);
      setCartCount(0);
      setNotice(
        pickText('登录已过期，请重新登录后继续。', 'Your session expired. Sign in to continue.'),
      );
      if (current !== 'home' && current !== 'browse') {
        setReturnSection(current);
        setBackTarget(current);
        setSignInOpen(true);
      }
    };
    window.addEventListener(sessionExpiredEvent, onExpired);
    return () => window.removeEventListener(sessionExpiredEvent, onExpired);
  }, []);

  usePollingLoop(
    async () => {
      const asked = getSessionToken();
      try {
        const answer = await apiRequest<{ count?: number }>('/conversations/unread');
        if (getSessionToken() !== asked) return;
        const count = Number(answer?.count) || 0;
        // A reply that comes while the customer looks elsewhere is announced on the desktop.
        if (count > unreadRef.current && !document.hasFocus()) {
          void hostBridge()
            ?.notifyUnread(count, language)
            .catch(() => undefined);
        }
        setUnreadCount(count);
      } catch (failure) {
        const now = getSessionToken();
        if (now === asked && !isTransientFailure(failure)) setUnreadCount(0);
        // The expiry event may already have ended the session: the frame still takes the 401
        // over, unless another account has signed in meanwhile.
        if (now === asked || now === '') onAuthFail(failure);
      }
    },
    unreadPollMs,
    confirmed,
  );

  // Released synchronously when the frame goes, so the request never outlives it.
  useLayoutEffect(() => {
    if (!signedIn) {
      setAccount('');
      setMenuOpen(false);
      return;
    }
    const asked = getSessionToken();
    const request = new AbortController();
    apiRequest<{ displayName?: unknown }>('/me/session', { signal: request.signal })
      .then((answer) => {
        if (getSessionToken() !== asked) return;
        const name = answer?.displayName;
        setAccount(typeof name === 'string' ? name.trim() : '');
      })
      .catch(() => undefined); // the name stays "我的账户"
    return () => request.abort();
  }, [signedIn]);

  // The title follows the section and the unread count from their first change on; until then
  // the workspace's own title stands, in either language.
  const untitledRef = useRef<{ section: SectionKey; unreadCount: number } | null>({
    section,
    unreadCount,
  });
  useEffect(() => {
    const start = untitledRef.current;
    if (start) {
      if (start.section === section && start.unreadCount === unreadCount) return;
      untitledRef.current = null;
    }
    document.title = frameTitle(section, unreadCount, language);
  }, [section, unreadCount, language]);

  const frameRef = useRef<HTMLDivElement>(null);
  const firstLayoutRef = useRef(true);
  useLayoutEffect(() => {
    onPageChange?.(signInOpen ? 'signin' : section);
    if (firstLayoutRef.current) {
      firstLayoutRef.current = false;
      return;
    }
    scrollToTop();
    if (frameRef.current) landFocus(frameRef.current);
  }, [section, confirmed, signInOpen, accountPane, onPageChange]);

  const goTo = (target: SectionKey) => {
    // Leaving the library drops what it handed over for sign-in, whatever the guard says.
    if (target !== sectionRef.current) setHandOver(undefined);
    guardedNavigate(() => {
      setMenuOpen(false);
      setSection(target);
    });
  };

  // A click on the desktop notification asks for the service section.
  const goToRef = useRef<(target: SectionKey) => void>(() => undefined);
  useLayoutEffect(() => {
    goToRef.current = goTo;
  });
  useLayoutEffect(() => {
    const onOpenSection = (event: Event) => {
      const target = (event as CustomEvent<unknown>).detail;
      if (sections.some((entry) => entry.key === target)) goToRef.current(target as SectionKey);
    };
    window.addEventListener(openSectionEvent, onOpenSection);
    return () => window.removeEventListener(openSectionEvent, onOpenSection);
  }, []);

  const openSignIn = (returnTo: SectionKey, state?: LibraryHandOver) => {
    setHandOver(state);
    setReturnSection(returnTo);
    setBackTarget(sectionRef.current);
    setSignInOpen(true);
  };

  const goBack = () => {
    setHandOver((state) => state && { query: state.query, series: state.series });
    setSignInOpen(false);
    setSection(backTarget);
  };

  const signedInDone = () => {
    setNotice('');
    setConfirmed(true);
    setSignInOpen(false);
    setSection(returnSection);
  };

  const openPane = (pane: AccountPane) =>
    guardedNavigate(() => {
      setMenuOpen(false);
      setAccountPane(pane);
      setSection('me');
    });

  const leave = () =>
    guardedNavigate(() => {
      setMenuOpen(false);
      setConfirmed(false);
      setAccount('');
      setUnreadCount(0);
      setCartCount(0);
      setAccountPane('overview');
      setHandOver(undefined);
      setSection('home');
      void signOut();
    });

  if (signInOpen) {
    return (
      <div ref={frameRef} class="customer-frame" data-page="signin">
        <button type="button" class="ghost-button customer-back" onClick={goBack}>
          {backTarget === 'browse'
            ? zh
              ? '‹ 返回浏览花色'
              : '‹ Continue browsing'
            : zh
              ? '‹ 返回'
              : '‹ Back'}
        </button>
        <SignInPanel
          notice={
            notice ||
            (zh
              ? '登录后可下载原图、保存选材、联系客服和提交订单。'
              : 'Sign in to download originals, save selections and contact your advisor.')
          }
          onSignedIn={signedInDone}
        />
      </div>
    );
  }

  const content = () => {
    if (section === 'home') {
      return (
        <CustomerHomePage
          authenticated={signedIn}
          onBrowse={() => guardedNavigate(() => setSection('browse'))}
          onLogin={() => openSignIn('browse')}
        />
      );
    }
    if (section !== 'browse' && !signedIn) {
      return (
        <GuestSectionPanel
          kind={section}
          onBrowse={() => goTo('browse')}
          onLogin={() => openSignIn(section)}
        />
      );
    }
    if (section === 'browse') {
      return (
        <MaterialLibraryView
          key={signedIn ? token : 'guest'}
          guest={!signedIn}
          initial={handOver}
          onLogin={(state) => openSignIn('browse', state)}
          onCart={setCartCount}
          onAuthFail={onAuthFail}
          PhotoSearch={PhotoSearch}
        />
      );
    }
    if (section === 'service') return <ServiceChatView onAuthFail={onAuthFail} />;
    if (section === 'cart')
      return <SampleCartView onChange={setCartCount} onAuthFail={onAuthFail} />;
    return <AccountView pane={accountPane} onPaneChange={openPane} onAuthFail={onAuthFail} />;
  };

  return (
    <div ref={frameRef} class="customer-frame" data-page={section}>
      {section !== 'home' && (
        <nav class="customer-navigation">
          <TabBar
            language={language}
            section={section}
            cartCount={cartCount}
            unreadCount={unreadCount}
            onSelect={goTo}
          />
          {signedIn ? (
            <AccountMenu
              language={language}
              account={account}
              open={menuOpen}
              onOpenChange={setMenuOpen}
              onPane={openPane}
              onSignOut={leave}
            />
          ) : (
            <button
              type="button"
              class="primary-button customer-signin"
              onClick={() => openSignIn(section)}
            >
              {zh ? '登录 / 注册' : 'Sign in / Register'}
            </button>
          )}
        </nav>
      )}
      <section
        key={section}
        id={panelId(section)}
        class="customer-section"
        role={section === 'home' ? undefined : 'tabpanel'}
        aria-labelledby={section === 'home' ? undefined : tabId(section)}
        tabIndex={0}
      >
        <RenderFailureBoundary>
          <SimilarPatternsSlot.Provider value={similarPatterns}>
            {content()}
          </SimilarPatternsSlot.Provider>
        </RenderFailureBoundary>
      </section>
    </div>
  );
}

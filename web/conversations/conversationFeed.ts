import { useLayoutEffect, useState } from 'preact/hooks';
import {
  apiRequest,
  getServerBase,
  getSessionToken,
  isAccessRevoked,
  isLocalDevServer,
  isTransientFailure,
  loadFailureMessage,
  useSessionToken,
} from '../core';
import { mergeMessages, messagePageSize, readMessageAnswer, type Conversation } from './messages';

const maxPassesPerRead = 4;

export interface FeedMeta {
  // Chinese only: in English the translator shows the dictionary's wording.
  notice: string | undefined;
  stale: boolean;
  revoked: boolean;
}

export interface FeedView {
  conversation: Conversation | undefined;
  meta: FeedMeta;
  loading: boolean;
  historyLoading: boolean;
  beforeCursor: string | null;
  moreNew: boolean;
}

interface Identity {
  base: string;
  id: string | undefined;
  token: string;
}

const emptyMeta: FeedMeta = { notice: undefined, stale: false, revoked: false };

const unloadedView: FeedView = {
  conversation: undefined,
  meta: emptyMeta,
  loading: true,
  historyLoading: false,
  beforeCursor: null,
  moreNew: false,
};

// Keeps one conversation current without gaps: the newest page first, then everything after
// the newest message held, at most four pages a read, merged by message id. Every answer is
// applied only while the feed still belongs to the same server, conversation and account.
export class ConversationFeed {
  private identity: Identity | undefined;
  private generation = 0;
  private inFlight = false;
  private held: Conversation | undefined;
  private before: string | null = null;
  private after: string | null = null;
  private view: FeedView = unloadedView;

  constructor(
    private onAuthFail: (failure: unknown) => boolean,
    private readonly changed: () => void,
  ) {}

  configure(onAuthFail: (failure: unknown) => boolean): void {
    this.onAuthFail = onAuthFail;
  }

  private currentIdentity(id: string | undefined): Identity {
    return { base: getServerBase(), id, token: getSessionToken() };
  }

  private matches(identity: Identity | undefined): boolean {
    return (
      identity !== undefined &&
      identity === this.identity &&
      identity.base === getServerBase() &&
      identity.token === getSessionToken()
    );
  }

  // Follows the conversation the view has chosen; any change of it, the server or the account
  // starts the feed over.
  setUp(id: string | undefined): void {
    const next = this.currentIdentity(id);
    const previous = this.identity;
    if (
      previous &&
      previous.base === next.base &&
      previous.id === next.id &&
      previous.token === next.token
    ) {
      return;
    }
    this.identity = next;
    this.generation += 1;
    this.inFlight = false;
    this.held = undefined;
    this.before = null;
    this.after = null;
    this.view = unloadedView;
    this.changed();
  }

  // What the feed shows, only while it still belongs to the current server and account.
  snapshot(): FeedView {
    return this.matches(this.identity) ? this.view : unloadedView;
  }

  invalidate(): void {
    this.generation += 1;
    this.inFlight = false;
    this.view = { ...this.view, historyLoading: false };
    this.changed();
  }

  refresh(): Promise<void> {
    return this.read(false);
  }

  loadOlder(): Promise<void> {
    return this.read(true);
  }

  private show(change: Partial<FeedView>): void {
    this.view = { ...this.view, ...change };
    this.changed();
  }

  private clear(notice: string): void {
    this.held = undefined;
    this.before = null;
    this.after = null;
    this.show({
      conversation: undefined,
      beforeCursor: null,
      moreNew: false,
      meta: { ...this.view.meta, notice },
    });
  }

  private async read(older: boolean): Promise<void> {
    const identity = this.identity;
    const id = identity?.id;
    if (!identity || !id || !this.matches(identity) || this.inFlight) return;
    if (older && this.before === null) return;
    this.inFlight = true;
    const generation = this.generation;
    if (older) this.show({ historyLoading: true });
    const current = () => generation === this.generation && this.matches(identity);
    const path = `/conversations/${encodeURIComponent(id)}/messages`;
    let unread = false;
    let caughtUp = false;
    try {
      for (let pass = 0; pass < maxPassesPerRead; pass++) {
        const params = new URLSearchParams({ limit: String(messagePageSize) });
        const asked = older ? this.before : this.after;
        if (older && asked) params.set('before', asked);
        else if (asked) params.set('after', asked);
        const answer = await apiRequest(`${path}?${params.toString()}`);
        if (!current()) return;
        const read = readMessageAnswer(answer);
        if (!read) {
          const paged = typeof answer === 'object' && answer !== null && 'page' in answer;
          this.clear(
            paged
              ? '读取消息失败，请重试。'
              : isLocalDevServer()
                ? '服务器尚未支持消息分页，请更新后端。'
                : '服务暂时不可用，请稍后重试。',
          );
          return;
        }
        if (read.conversation.id !== id) {
          this.clear('会话响应不匹配，请重新打开会话。');
          return;
        }
        const first = this.held === undefined;
        const messages = mergeMessages(
          this.held?.messages ?? [],
          read.conversation.messages,
          older,
        );
        this.held = { ...read.conversation, messages };
        if (first || older) this.before = read.page.beforeCursor;
        if (!older) this.after = read.page.afterCursor;
        this.show({
          conversation: this.held,
          beforeCursor: this.before,
          meta: emptyMeta,
          ...(older ? {} : { moreNew: read.page.hasMoreAfter }),
        });
        unread = read.conversation.unreadForCustomer;
        caughtUp = !read.page.hasMoreAfter;
        if (older || caughtUp) break;
        if (!read.page.afterCursor || read.page.afterCursor === asked) {
          this.show({ meta: { ...emptyMeta, notice: '消息游标未前进，请重新打开会话。' } });
          break;
        }
      }
      if (!older && unread && caughtUp && current()) {
        await apiRequest(`/conversations/${encodeURIComponent(id)}/seen?response=summary`, {
          method: 'POST',
          body: '{}',
        }).catch(() => undefined); // the next read brings the server's flag either way
      }
    } catch (failure) {
      if (!current()) return;
      const stale = isTransientFailure(failure) && this.held !== undefined;
      if (!stale) this.clear('');
      this.show({
        meta: {
          notice: loadFailureMessage(failure, stale),
          stale,
          revoked: isAccessRevoked(failure),
        },
      });
      this.onAuthFail(failure);
    } finally {
      if (current()) {
        this.inFlight = false;
        this.show({ loading: false, historyLoading: false });
      }
    }
  }
}

export interface FeedHandle extends FeedView {
  refresh: () => Promise<void>;
  loadOlder: () => Promise<void>;
  invalidate: () => void;
}

// The feed of the chosen conversation for a view; it re-renders the view at every change.
export function useConversationFeed(
  id: string | undefined,
  onAuthFail: (failure: unknown) => boolean,
): FeedHandle {
  const [, setVersion] = useState(0);
  const [feed] = useState(
    () => new ConversationFeed(onAuthFail, () => setVersion((version) => version + 1)),
  );
  const token = useSessionToken();
  useLayoutEffect(() => {
    feed.configure(onAuthFail);
  });
  useLayoutEffect(() => {
    feed.setUp(id);
  }, [feed, id, token]);
  useLayoutEffect(() => () => feed.invalidate(), [feed]);
  const [operations] = useState(() => ({
    refresh: () => feed.refresh(),
    loadOlder: () => feed.loadOlder(),
    invalidate: () => feed.invalidate(),
  }));
  return { ...feed.snapshot(), ...operations };
}

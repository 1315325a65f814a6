import { useLayoutEffect, useState } from 'preact/hooks';
import { isAccessRevoked, isTransientFailure } from '../request/apiError';
import { apiRequest } from '../request/apiRequest';
import { loadFailureMessage } from '../request/failureMessages';
import {
  captureListState,
  firstPageCursors,
  maxListFilterLength,
  maxListQueryLength,
  type ListState,
  type ListStateHandle,
} from './listState';
import { useAccountScope, type AccountScope } from './scrollMemory';
import { getServerBase } from '../server/serverAddressStore';
import { getSessionToken } from '../session/sessionStore';

const pageSize = 50;
const startDelayMs = 300;

export interface CursorPagerOptions {
  // The server list, for example "/me/favorites".
  endpoint: string;
  // The list's name in the list-state store; the server base is appended to it.
  listName: string;
  // The query key that carries the filter, for example "status"; lists without one send none.
  filterKey?: string;
  // Shown when the server answers without paging; worded when it happens.
  noPageNotice: (answer: unknown) => string;
  // Every load failure, after the list has shown it (the frame's `onAuthFail`).
  onFailure?: (failure: unknown) => void;
  // An action of the list is running: loads and changes wait for it.
  busy?: boolean;
  // Opens on the first page whatever page was remembered (a list opened to show one entry).
  startAtFirstPage?: boolean;
  // What a list needs of an answer beyond its page (a count the server adds, say).
  readExtra?: (answer: unknown) => unknown;
}

export interface CursorPager<T, E = undefined> {
  items: T[];
  // What `readExtra` took from the answer shown; undefined until a page of this list is shown.
  extra: E | undefined;
  total: number;
  nextCursor: string | null;
  cursors: string[];
  query: string;
  filter: string;
  loaded: boolean;
  loading: boolean;
  stale: boolean;
  accessDenied: boolean;
  notice: string;
  changeQuery: (text: string) => void;
  changeFilter: (value: string) => void;
  refresh: () => void;
  first: () => void;
  previous: () => void;
  next: () => void;
  // Drops the load in flight, so that its answer is not applied.
  abandon: () => void;
  // Loads the page shown again, even while an action of the list runs (its own re-read).
  reload: () => void;
  // Applies a failure of an action of the list as a load failure, with its own notice if given.
  fail: (failure: unknown, notice?: string) => void;
  // Changes what is shown in place (an action's local result); the next load replaces it.
  edit: (change: (shown: ShownPage<T, E>) => ShownPage<T, E>) => void;
}

export interface ShownPage<T, E> {
  items: T[];
  total: number;
  extra: E | undefined;
}

// What a list belongs to; a change of any part sets the list up afresh.
interface PagerContext {
  serverBase: string;
  token: string;
  scope: AccountScope;
  handle: ListStateHandle;
  storeName: string;
  endpoint: string;
  filterKey: string | undefined;
}

interface PageContent<T> {
  identity: string;
  items: T[];
  total: number;
  nextCursor: string | null;
  extra: unknown;
}

interface ServerPage<T> {
  items: T[];
  total: number;
  nextCursor: string | null;
  extra: unknown;
}

function readPage<T>(
  answer: unknown,
  readExtra: ((answer: unknown) => unknown) | undefined,
): ServerPage<T> | undefined {
  if (typeof answer !== 'object' || answer === null) return undefined;
  const { items, page } = answer as { items?: unknown; page?: unknown };
  if (typeof page !== 'object' || page === null) return undefined;
  const { total, nextCursor } = page as { total?: unknown; nextCursor?: unknown };
  if (typeof total !== 'number' || !Number.isFinite(total) || total < 0) return undefined;
  return {
    items: Array.isArray(items) ? (items.slice(0, pageSize) as T[]) : [],
    total,
    // The empty cursor names the first page, so it cannot lead to a next one.
    nextCursor: typeof nextCursor === 'string' && nextCursor !== '' ? nextCursor : null,
    extra: readExtra?.(answer),
  };
}

// The list's state lives outside render so that every asynchronous step sees the current one;
// each change asks the hook to render again.
class PagerModel<T> {
  query = '';
  filter = 'all';
  cursors: string[] = [...firstPageCursors];
  content: PageContent<T> | undefined;
  loading = false;
  stale = false;
  accessDenied = false;
  notice = '';

  private context: PagerContext | undefined;
  private alive = true;
  private loadGeneration = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private request: AbortController | undefined;
  // A load that fell while an action of the list ran; it runs when the action ends.
  private deferred: (() => void) | undefined;

  constructor(
    private options: CursorPagerOptions,
    private readonly changed: () => void,
  ) {}

  private identity(context: PagerContext): string {
    return JSON.stringify([
      context.serverBase,
      context.scope.key,
      context.token,
      context.storeName,
      context.endpoint,
      context.filterKey ?? null,
      this.query,
      this.filter,
    ]);
  }

  // Whether the context is still the one the interface is in.
  private current(context: PagerContext): boolean {
    return (
      this.alive &&
      this.context === context &&
      context.serverBase === getServerBase() &&
      context.token === getSessionToken() &&
      context.scope.valid() &&
      context.handle.valid()
    );
  }

  // The loaded content, only while it belongs to what the list is now.
  shownContent(): PageContent<T> | undefined {
    const context = this.context;
    return context && this.current(context) && this.content?.identity === this.identity(context)
      ? this.content
      : undefined;
  }

  configure(options: CursorPagerOptions): void {
    const wasBusy = this.options.busy === true;
    this.options = options;
    if (wasBusy && !options.busy && this.deferred) {
      const load = this.deferred;
      this.deferred = undefined;
      load();
    }
  }

  setUp(context: PagerContext): void {
    this.context = context;
    const state = context.handle.read(context.storeName);
    if (this.options.startAtFirstPage) state.cursors = [...firstPageCursors];
    this.start(context, state);
  }

  dispose(): void {
    this.alive = false;
    this.abandonLoad();
  }

  private abandonLoad(): void {
    this.deferred = undefined;
    this.loadGeneration += 1;
    clearTimeout(this.timer);
    this.request?.abort();
    this.request = undefined;
  }

  private start(context: PagerContext, state: ListState): void {
    this.abandonLoad();
    this.query = state.query;
    this.filter = state.filter;
    this.cursors = state.cursors;
    this.content = undefined;
    this.notice = '';
    this.stale = false;
    this.accessDenied = false;
    this.loading = true;
    const { query, filter, cursors } = this;
    // Typing in a search box loads once the typing pauses.
    this.timer = setTimeout(() => this.load(context, query, filter, cursors), startDelayMs);
    this.changed();
  }

  private storeCursors(context: PagerContext, cursors: string[]): void {
    context.handle.write(context.storeName, { query: this.query, filter: this.filter, cursors });
  }

  refresh(): void {
    this.loadCursors(this.cursors);
  }

  first(): void {
    this.loadCursors([...firstPageCursors]);
  }

  previous(): void {
    if (this.cursors.length > 1) this.loadCursors(this.cursors.slice(0, -1));
  }

  next(): void {
    const nextCursor = this.shownContent()?.nextCursor;
    if (nextCursor) this.loadCursors([...this.cursors, nextCursor]);
  }

  private loadCursors(cursors: string[], evenIfBusy = false): void {
    if (this.context) this.load(this.context, this.query, this.filter, cursors, evenIfBusy);
  }

  reload(): void {
    this.loadCursors(this.cursors, true);
  }

  abandon(): void {
    this.abandonLoad();
    this.loading = false;
    this.changed();
  }

  edit(change: (shown: ShownPage<T, unknown>) => ShownPage<T, unknown>): void {
    const shown = this.shownContent();
    if (!shown) return;
    this.content = {
      ...shown,
      ...change({ items: shown.items, total: shown.total, extra: shown.extra }),
    };
    this.changed();
  }

  private load(
    context: PagerContext,
    query: string,
    filter: string,
    cursors: string[],
    evenIfBusy = false,
  ): void {
    if (!this.current(context) || query !== this.query || filter !== this.filter) return;
    if (this.options.busy && !evenIfBusy) {
      // Skipping it for good would leave the list loading with nothing to end it.
      this.deferred = () => this.load(context, query, filter, cursors);
      return;
    }
    this.abandonLoad();
    const generation = this.loadGeneration;
    const request = new AbortController();
    this.request = request;
    this.loading = true;
    this.changed();

    const params = new URLSearchParams({ limit: String(pageSize), q: query });
    if (context.filterKey !== undefined) params.set(context.filterKey, filter);
    const cursor = cursors[cursors.length - 1];
    if (cursor !== '') params.set('cursor', cursor);
    const identity = this.identity(context);
    const applies = () =>
      this.current(context) &&
      generation === this.loadGeneration &&
      this.identity(context) === identity;

    apiRequest(`${context.endpoint}?${params.toString()}`, { signal: request.signal }).then(
      (answer) => {
        if (!applies()) return;
        const page = readPage<T>(answer, this.options.readExtra);
        if (page) {
          this.content = { identity, ...page };
          this.cursors = cursors;
          this.storeCursors(context, cursors);
          this.notice = '';
        } else {
          this.content = undefined;
          this.cursors = [...firstPageCursors];
          this.storeCursors(context, this.cursors);
          this.notice = this.options.noPageNotice(answer);
        }
        this.stale = false;
        this.accessDenied = false;
        this.loading = false;
        this.changed();
      },
      (failure: unknown) => {
        if (applies()) this.applyFailure(context, failure);
      },
    );
  }

  // A failed load, or an action of the list that failed the same way: older content stays up
  // only through a passing failure, and a refused page is not retried.
  fail(failure: unknown, notice?: string): void {
    if (this.context && this.current(this.context))
      this.applyFailure(this.context, failure, notice);
  }

  private applyFailure(context: PagerContext, failure: unknown, notice?: string): void {
    const transient = isTransientFailure(failure);
    const stale = transient && this.content?.identity === this.identity(context);
    if (!stale) {
      this.content = undefined;
      if (!transient) {
        this.cursors = [...firstPageCursors];
        this.storeCursors(context, this.cursors);
      }
    }
    this.notice = notice ?? loadFailureMessage(failure, stale);
    this.stale = stale;
    this.accessDenied = isAccessRevoked(failure);
    this.loading = false;
    this.changed();
    this.options.onFailure?.(failure);
  }

  change(query: string, filter: string): void {
    const context = this.context;
    if (!context || !this.current(context) || this.options.busy) return;
    if (query === this.query && filter === this.filter) return;
    const state = { query, filter, cursors: [...firstPageCursors] };
    context.handle.write(context.storeName, state);
    this.start(context, state);
  }
}

// One page of a server list at a time, with a cursor stack that comes back where the list was
// left (per account, in the list-state store). Pages hold 50 entries.
export function useCursorPager<T, E = undefined>(options: CursorPagerOptions): CursorPager<T, E> {
  const [, setVersion] = useState(0);
  const [model] = useState(
    () => new PagerModel<T>(options, () => setVersion((version) => version + 1)),
  );

  const scope = useAccountScope();
  const handle = captureListState();
  const serverBase = getServerBase();
  const token = getSessionToken();
  const storeName = `${options.listName}:${serverBase}`;
  const { endpoint, filterKey } = options;

  useLayoutEffect(() => {
    model.configure(options);
  });

  useLayoutEffect(() => {
    model.setUp({ serverBase, token, scope, handle, storeName, endpoint, filterKey });
  }, [model, serverBase, token, scope, handle, storeName, endpoint, filterKey]);

  useLayoutEffect(() => () => model.dispose(), [model]);

  const content = model.shownContent();
  return {
    items: content?.items ?? [],
    extra: content?.extra as E | undefined,
    total: content?.total ?? 0,
    nextCursor: content?.nextCursor ?? null,
    cursors: model.cursors,
    query: model.query,
    filter: model.filter,
    loaded: content !== undefined,
    loading: model.loading,
    stale: content !== undefined && model.stale,
    accessDenied: model.accessDenied,
    notice: model.notice,
    changeQuery: (text) => model.change(text.slice(0, maxListQueryLength), model.filter),
    changeFilter: (value) => model.change(model.query, value.slice(0, maxListFilterLength)),
    refresh: () => model.refresh(),
    first: () => model.first(),
    previous: () => model.previous(),
    next: () => model.next(),
    abandon: () => model.abandon(),
    fail: (failure, notice) => model.fail(failure, notice),
    reload: () => model.reload(),
    edit: (change) => model.edit((shown) => change(shown as ShownPage<T, E>)),
  };
}

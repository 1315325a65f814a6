import { RecentMap } from './recentMap';
import { AccountBound } from './accountBound';
import { getSessionToken } from '../session/sessionStore';

export const maxListQueryLength = 160;
export const maxListFilterLength = 80;
const maxListNameLength = 160;
const maxCursors = 256;
const maxCursorLength = 2048;

// Where a paged list was left: its search, its filter and the cursors of the pages passed
// through, the first always the empty cursor and the last the page shown.
export interface ListState {
  query: string;
  filter: string;
  cursors: string[];
}

export interface ListStateHandle {
  readonly key: string;
  valid(): boolean;
  read(name: string): ListState;
  write(name: string, state: ListState): void;
}

export const firstPageCursors: readonly string[] = [''];

function defaultListState(): ListState {
  return { query: '', filter: 'all', cursors: [...firstPageCursors] };
}

const states = new RecentMap<ListState>(64);
const account = new AccountBound(() => states.clear());
let currentHandle: ListStateHandle | undefined;

function acceptableCursors(cursors: unknown): cursors is string[] {
  return (
    Array.isArray(cursors) &&
    cursors[0] === '' &&
    cursors.every((cursor) => typeof cursor === 'string' && cursor.length <= maxCursorLength)
  );
}

function createHandle(token: string, generation: number): ListStateHandle {
  const valid = () => account.holds(token, generation) && getSessionToken() === token;
  return {
    key: JSON.stringify([token, generation]),
    valid,
    read(name) {
      const state = valid() ? states.get(name) : undefined;
      return state ? { ...state, cursors: [...state.cursors] } : defaultListState();
    },
    write(name, state) {
      if (
        !valid() ||
        name.length > maxListNameLength ||
        state.query.length > maxListQueryLength ||
        state.filter.length > maxListFilterLength ||
        !acceptableCursors(state.cursors)
      ) {
        return;
      }
      // Bounded like everything here: a deeper stack comes back as the first page.
      const cursors =
        state.cursors.length > maxCursors ? [...firstPageCursors] : [...state.cursors];
      states.set(name, { query: state.query, filter: state.filter, cursors });
    },
  };
}

// The same handle is returned while it stays valid, so views can depend on it.
export function captureListState(): ListStateHandle {
  const token = account.adopt();
  if (!currentHandle?.valid()) currentHandle = createHandle(token, account.generation);
  return currentHandle;
}

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { captureListState, type ListState } from './listState';
import { clearSession, setSessionToken } from '../session/sessionStore';

const thirdPage: ListState = { query: 'oak', filter: 'quoted', cursors: ['', 'c2', 'c3'] };
const firstPage: ListState = { query: '', filter: 'all', cursors: [''] };

beforeEach(() => {
  setSessionToken('tok-a');
});

afterEach(() => {
  clearSession();
});

describe('captureListState', () => {
  it('reads the first page with an empty search for an unknown list', () => {
    expect(captureListState().read('customer-quotes')).toEqual(firstPage);
  });

  it('gives back a copy of what was written, which later changes do not reach', () => {
    const lists = captureListState();
    const state = { ...thirdPage, cursors: [...thirdPage.cursors] };
    lists.write('customer-quotes', state);
    state.cursors.push('c4');
    const read = lists.read('customer-quotes');
    expect(read).toEqual(thirdPage);
    read.cursors.pop();
    expect(lists.read('customer-quotes')).toEqual(thirdPage);
  });

  it('is keyed by token and generation and stays the same handle until the session changes', () => {
    const lists = captureListState();
    expect(JSON.parse(lists.key)).toEqual(['tok-a', expect.any(Number)]);
    expect(captureListState()).toBe(lists);
    setSessionToken('tok-a');
    expect(lists.valid()).toBe(false);
    expect(captureListState().key).not.toBe(lists.key);
  });

  it.each([
    ['a name of 161 characters', 'n'.repeat(161), thirdPage],
    ['a query of 161 characters', 'list', { ...thirdPage, query: 'q'.repeat(161) }],
    ['a filter of 81 characters', 'list', { ...thirdPage, filter: 'f'.repeat(81) }],
    ['an empty cursor stack', 'list', { ...thirdPage, cursors: [] }],
    ['a stack not starting with the empty cursor', 'list', { ...thirdPage, cursors: ['c2'] }],
    ['a cursor of 2049 characters', 'list', { ...thirdPage, cursors: ['', 'c'.repeat(2049)] }],
    [
      'a cursor that is not text',
      'list',
      { ...thirdPage, cursors: ['', 7] as unknown as string[] },
    ],
  ])('does not store %s, keeping the previous state', (_, name, state) => {
    const lists = captureListState();
    const previous = { query: 'earlier', filter: 'all', cursors: ['', 'c2'] };
    lists.write(name, previous);
    lists.write(name, state);
    expect(lists.read(name)).toEqual(name.length > 160 ? firstPage : previous);
  });

  it('stores the limits themselves', () => {
    const lists = captureListState();
    const state = {
      query: 'q'.repeat(160),
      filter: 'f'.repeat(80),
      cursors: ['', ...Array.from({ length: 255 }, () => 'c'.repeat(2048))],
    };
    lists.write('n'.repeat(160), state);
    expect(lists.read('n'.repeat(160))).toEqual(state);
  });

  it('stores a stack of 257 cursors as the first page', () => {
    const lists = captureListState();
    const cursors = ['', ...Array.from({ length: 256 }, (_, i) => `c${i}`)];
    lists.write('list', { query: 'oak', filter: 'all', cursors });
    expect(lists.read('list')).toEqual({ query: 'oak', filter: 'all', cursors: [''] });
  });

  it('forgets the least recently used of 65 lists; reading counts as use', () => {
    const lists = captureListState();
    for (let i = 0; i < 64; i++) lists.write(`list-${i}`, thirdPage);
    lists.read('list-0');
    lists.write('list-64', thirdPage);
    expect(lists.read('list-0')).toEqual(thirdPage);
    expect(lists.read('list-1')).toEqual(firstPage);
    expect(lists.read('list-64')).toEqual(thirdPage);
  });

  it.each([
    ['another customer signs in', () => setSessionToken('tok-b')],
    ['the customer signs out', () => clearSession()],
  ])('shows every list on its first page after %s', (_, change) => {
    const lists = captureListState();
    lists.write('customer-quotes', thirdPage);
    change();
    expect(lists.read('customer-quotes')).toEqual(firstPage);
    lists.write('customer-quotes', thirdPage);
    expect(captureListState().read('customer-quotes')).toEqual(firstPage);
  });
});

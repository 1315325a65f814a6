import { afterEach, describe, expect, it, vi } from 'vitest';
import { sessionExpiredEvent } from '../request/apiRequest';
import { fetchAuthSession, signOut } from './session';
import { clearSession, getSessionToken, setSessionToken } from './sessionStore';

function serve(answer: () => Promise<Response>) {
  const fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(answer);
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

afterEach(() => {
  clearSession();
});

describe('signOut', () => {
  it('signs the interface out before the server answers, then ends the token on the server', async () => {
    setSessionToken('tok-1');
    let answer!: (response: Response) => void;
    const fetchMock = serve(() => new Promise((resolve) => (answer = resolve)));
    const done = signOut();
    expect(getSessionToken()).toBe('');
    answer(new Response(null, { status: 204 }));
    await done;
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('https://core.talvero.test/api/v1/auth/logout');
    expect(init?.method).toBe('POST');
    expect(init?.body).toBe('{}');
    expect(new Headers(init?.headers).get('authorization')).toBe('Bearer tok-1');
  });

  it.each([
    ['the server is unreachable', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['the token was already refused', () => Promise.resolve(new Response('{}', { status: 401 }))],
  ])('stays quiet when %s', async (_, answer) => {
    setSessionToken('tok-1');
    serve(answer);
    const expired = vi.fn();
    window.addEventListener(sessionExpiredEvent, expired);
    await expect(signOut()).resolves.toBeUndefined();
    window.removeEventListener(sessionExpiredEvent, expired);
    expect(getSessionToken()).toBe('');
    expect(expired).not.toHaveBeenCalled();
  });
});

describe('fetchAuthSession', () => {
  it.each([
    [
      'a signed-in customer',
      { authenticated: true, principal: { type: 'customer', id: 'c-1' } },
      { authenticated: true, principal: { type: 'customer', id: 'c-1' } },
    ],
    ['a guest', { authenticated: false, principal: null }, { authenticated: false }],
    ['a truthy non-boolean', { authenticated: 'yes' }, { authenticated: false }],
    [
      'a principal without an id',
      { authenticated: true, principal: { type: 'customer' } },
      { authenticated: true },
    ],
  ])('reads %s', async (_, body, expected) => {
    serve(() => Promise.resolve(new Response(JSON.stringify(body))));
    await expect(fetchAuthSession()).resolves.toEqual(expected);
  });

  it('can be cancelled', async () => {
    serve(() => new Promise<Response>(() => undefined));
    const request = new AbortController();
    const session = fetchAuthSession(request.signal);
    request.abort();
    await expect(session).rejects.toMatchObject({ status: 0 });
  });
});

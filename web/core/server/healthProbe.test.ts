import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultServerBase } from './buildSettings';
import { probeServerHealth } from './healthProbe';
import { clearSession, setSessionToken } from '../session/sessionStore';

function answer(body: string, status = 200) {
  const fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(() =>
    Promise.resolve(new Response(body, { status })),
  );
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const healthy = JSON.stringify({ service: 'talvero-core-api', ok: true, mode: 'local' });

afterEach(() => {
  vi.useRealTimers();
  clearSession();
});

describe('probeServerHealth', () => {
  it('asks the normalised address without credentials, redirects or the session token', async () => {
    setSessionToken('tok-1');
    const fetchMock = answer(healthy);
    await expect(probeServerHealth(' HTTP://LOCALHOST:4000/ ')).resolves.toEqual({
      service: 'talvero-core-api',
      mode: 'local',
    });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('http://localhost:4000/api/v1/health');
    expect(init).toMatchObject({ method: 'GET', credentials: 'omit', redirect: 'error' });
    const headers = new Headers(init?.headers);
    expect(headers.get('accept')).toBe('application/json');
    expect(headers.has('authorization')).toBe(false);
  });

  it('reports an absent mode as empty text', async () => {
    answer(JSON.stringify({ service: 'talvero-core-api', ok: true }));
    await expect(probeServerHealth(defaultServerBase)).resolves.toEqual({
      service: 'talvero-core-api',
      mode: '',
    });
  });

  it('refuses an invalid address without sending anything', async () => {
    const fetchMock = answer(healthy);
    await expect(probeServerHealth('https://other.example/api/v1')).rejects.toThrow(
      'INVALID_API_ADDRESS',
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['ok is the text "true"', JSON.stringify({ service: 'talvero-core-api', ok: 'true' }), 200],
    ['ok is false', JSON.stringify({ service: 'talvero-core-api', ok: false }), 200],
    ['another service', JSON.stringify({ service: 'other-api', ok: true }), 200],
    ['a healthy body with status 503', healthy, 503],
    ['a body that is not JSON', '<html>proxy</html>', 200],
    ['a JSON value that is no object', 'true', 200],
  ])('fails as NOT_TALVERO_CORE when %s', async (_, body, status) => {
    answer(body, status);
    await expect(probeServerHealth(defaultServerBase)).rejects.toThrow('NOT_TALVERO_CORE');
  });

  it('fails when the connection fails', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.reject(new TypeError('Failed to fetch'))),
    );
    await expect(probeServerHealth(defaultServerBase)).rejects.toThrow('Failed to fetch');
  });

  it('gives up after 10 s and leaves no timer behind', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>(() => {})),
    );
    const probe = probeServerHealth(defaultServerBase);
    const settled = vi.fn();
    probe.catch(settled);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(probe).rejects.toThrow();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('clears its timer after a success', async () => {
    vi.useFakeTimers();
    answer(healthy);
    await probeServerHealth(defaultServerBase);
    expect(vi.getTimerCount()).toBe(0);
  });
});

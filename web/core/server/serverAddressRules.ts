import { defaultServerBase } from './buildSettings';

// Only the packaged server and the two loopback development bases on port 4000 are ever
// accepted, so a typed or stored address cannot point the client anywhere else.

const allowedPaths = new Set(['', '/', '/api/v1', '/api/v1/']);
const loopbackHosts = new Set(['127.0.0.1', 'localhost']);

function invalidAddress(): Error {
  return new Error('INVALID_API_ADDRESS');
}

function parseAbsolute(text: string): URL {
  try {
    return new URL(text.trim());
  } catch {
    throw invalidAddress();
  }
}

export function normalizeServerAddress(input: string, reference: string): string {
  const url = parseAbsolute(input);
  const ref = parseAbsolute(reference);
  const loopback = loopbackHosts.has(url.hostname);
  const sameOrigin = url.origin === ref.origin;
  const refused =
    url.username !== '' ||
    url.password !== '' ||
    url.search !== '' ||
    url.hash !== '' ||
    (url.protocol !== 'https:' && url.protocol !== 'http:') ||
    (url.protocol === 'http:' && !loopback) ||
    (!loopback && !sameOrigin) ||
    (loopback && !sameOrigin && !(url.protocol === 'http:' && url.port === '4000')) ||
    !allowedPaths.has(url.pathname);
  if (refused) throw invalidAddress();
  return `${url.origin}/api/v1`;
}

export function validateServerAddress(input: string): string {
  return normalizeServerAddress(input, defaultServerBase);
}

import { describe, expect, it } from 'vitest';
import { defaultServerBase } from './buildSettings';
import { normalizeServerAddress, validateServerAddress } from './serverAddressRules';

const origin = new URL(defaultServerBase).origin;

describe('validateServerAddress against the packaged default', () => {
  it.each([
    ['  HTTP://LOCALHOST:4000  ', 'http://localhost:4000/api/v1'],
    ['http://127.0.0.1:4000', 'http://127.0.0.1:4000/api/v1'],
    ['http://127.0.0.1:4000/api/v1/', 'http://127.0.0.1:4000/api/v1'],
    ['http://localhost:4000/api/v1?#', 'http://localhost:4000/api/v1'],
    [defaultServerBase, defaultServerBase],
    [`${origin}/`, defaultServerBase],
    [`${origin.toUpperCase()}:443/api/v1/`, defaultServerBase],
    [`${origin}/api/v1/x/..`, defaultServerBase],
  ])('accepts %j as %s', (input, expected) => {
    expect(validateServerAddress(input)).toBe(expected);
  });

  it.each([
    ['loopback on port 4001', 'http://127.0.0.1:4001'],
    ['loopback with https', 'https://127.0.0.1:4000'],
    ['localhost without a port', 'http://localhost'],
    ['a private network address', 'http://192.168.1.5:4000'],
    ['the IPv6 loopback, which is not one of the two names', 'http://[::1]:4000'],
    ['path /api/v2', `${origin}/api/v2`],
    ['path /api', `${origin}/api`],
    ['path /api/v1/x', `${origin}/api/v1/x`],
    ['path in capitals', `${origin}/API/V1`],
    ['a query', `${origin}/api/v1?debug=1`],
    ['a fragment', `${origin}/api/v1#top`],
    ['another HTTPS host with the right path', 'https://other.example/api/v1'],
    ['the default host without encryption', `http://${new URL(origin).host}/api/v1`],
    ['credentials', `https://user:secret@${new URL(origin).host}/api/v1`],
    ['another scheme', 'ftp://127.0.0.1:4000'],
    ['text that is no address', 'core api'],
    ['empty input', '   '],
  ])('refuses %s', (_, input) => {
    expect(() => validateServerAddress(input)).toThrow('INVALID_API_ADDRESS');
  });
});

describe('normalizeServerAddress against a loopback reference', () => {
  const reference = 'http://127.0.0.1:4000/api/v1';

  it('accepts the other loopback name on port 4000', () => {
    expect(normalizeServerAddress('http://localhost:4000', reference)).toBe(
      'http://localhost:4000/api/v1',
    );
  });

  it('refuses any HTTPS host, the packaged one included', () => {
    expect(() => normalizeServerAddress(defaultServerBase, reference)).toThrow(
      'INVALID_API_ADDRESS',
    );
  });
});

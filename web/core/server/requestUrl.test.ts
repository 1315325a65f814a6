import { describe, expect, it } from 'vitest';
import { resolveRequestUrl } from './requestUrl';

const base = 'https://core.talvero.test/api/v1';

describe('resolveRequestUrl', () => {
  it.each([
    ['/auth/session', `${base}/auth/session`],
    ['auth/session', `${base}/auth/session`],
    ['/catalog/library?search=a+b', `${base}/catalog/library?search=a+b`],
    ['/orders/./x/../y', `${base}/orders/y`],
    [`${base}/health`, `${base}/health`],
  ])('resolves %j below the base', (path, expected) => {
    expect(resolveRequestUrl(path, base)).toBe(expected);
  });

  it.each([
    ['a dot-dot segment climbing out of /api/v1/', '/../v2/orders'],
    ['an encoded dot-dot segment', '/%2e%2e/admin'],
    ['backslashes climbing out', '/..\\..\\admin'],
    ['a path beginning with // (another host)', '//evil.example/api/v1/orders'],
    ['a full address elsewhere', 'https://evil.example/api/v1/orders'],
    ['a path that ends above the base', '/..'],
    ['credentials', 'https://user:pw@core.talvero.test/api/v1/orders'],
  ])('refuses %s', (_, path) => {
    expect(() => resolveRequestUrl(path, base)).toThrow('CROSS_ORIGIN_API_REQUEST');
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { defaultServerBase, setServerAddress } from '../core';
import { resolveServerImage } from './resolveServerImage';

const preview = '/api/v1/catalog/materials/material-0123456789abcdef01234567/assets/preview/0';

afterEach(() => {
  setServerAddress(defaultServerBase);
});

describe('resolveServerImage', () => {
  it('puts a server path on the current server', () => {
    expect(resolveServerImage(preview)).toBe(`https://core.talvero.test${preview}`);
    setServerAddress('http://127.0.0.1:4000/api/v1');
    expect(resolveServerImage(preview)).toBe(`http://127.0.0.1:4000${preview}`);
  });

  it.each([
    'https://cdn.example.com/a.png',
    '/assets/talvero-wordmark.png',
    'api/v1/catalog/x.png',
    '/api/v10/x.png',
    '',
  ])('leaves %j as it is', (value) => {
    expect(resolveServerImage(value)).toBe(value);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { defaultServerBase } from '../server/buildSettings';
import { setServerAddress } from '../server/serverAddressStore';
import { formatServerMessage, unreachableServerMessage } from './serverMessages';

const localBase = 'http://localhost:4000/api/v1';

function useEnglish(english: boolean) {
  document.documentElement.lang = english ? 'en' : 'zh-CN';
}

afterEach(() => {
  useEnglish(false);
  setServerAddress(defaultServerBase);
});

describe('formatServerMessage', () => {
  it.each([
    ['a known message in English', true, '需要客户账号', 'A customer account is required.'],
    ['a known message in Chinese', false, '需要客户账号', '需要客户账号'],
    [
      'an en-dash message in English',
      true,
      '请设置 6–12 位数字登录口令',
      'Set a 6–12 digit sign-in PIN.',
    ],
    ['an unknown Chinese message in English', true, '订单不存在', '订单不存在'],
    ['a near match in English', true, '需要客户账号 ', '需要客户账号 '],
    ['a list in Chinese', false, ['需要客户账号', '请先登录'], '需要客户账号；请先登录'],
    [
      'a list in English',
      true,
      ['需要客户账号', '请先登录'],
      'A customer account is required.; Sign in to continue.',
    ],
    ['an empty text', false, '', '400'],
    ['a number', false, 42, '400'],
    ['an object', false, { zh: '错误' }, '400'],
    ['nothing', false, undefined, '400'],
  ])('words %s', (_, english, message, expected) => {
    useEnglish(english);
    expect(formatServerMessage(message, 400)).toBe(expected);
  });

  it('uses the given fallback', () => {
    expect(formatServerMessage(null, 409, '409 Conflict')).toBe('409 Conflict');
  });

  it.each([
    [500, false, '服务暂时不可用，请稍后重试。'],
    [599, true, 'The service is temporarily unavailable. Please try again later.'],
    [403, true, 'This account does not have permission for this action.'],
  ])('replaces a %i from the packaged server with generic wording', (status, english, expected) => {
    useEnglish(english);
    expect(formatServerMessage('stack trace', status)).toBe(expected);
  });

  it('shows the local development server its own 5xx and 403 messages', () => {
    setServerAddress(localBase);
    expect(formatServerMessage('stack trace', 500)).toBe('stack trace');
    expect(formatServerMessage('需要员工账号', 403)).toBe('需要员工账号');
  });
});

describe('unreachableServerMessage', () => {
  afterEach(() => {
    Reflect.deleteProperty(window, 'talvero');
  });

  it.each([
    [
      defaultServerBase,
      'linux',
      'Cannot reach the server. Check your network or connection settings and retry.',
    ],
    [
      localBase,
      'linux',
      `Cannot reach the local server (${localBase}). Start launchers/start-core-api.sh and retry.`,
    ],
    [
      localBase,
      'windows',
      `Cannot reach the local server (${localBase}). Start launchers\\start-core-api.cmd and retry.`,
    ],
    [
      localBase,
      undefined,
      `Cannot reach the local server (${localBase}). Start launchers/start-core-api.sh and retry.`,
    ],
  ])(
    'names the launcher of the system only for the local server (%s, %s)',
    (base, os, expected) => {
      if (os) Object.defineProperty(window, 'talvero', { value: { os }, configurable: true });
      setServerAddress(base);
      useEnglish(true);
      expect(unreachableServerMessage()).toBe(expected);
    },
  );
});

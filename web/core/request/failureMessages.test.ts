import { describe, expect, it } from 'vitest';
import {
  ApiError,
  errorStatus,
  isAccessRevoked,
  isTransientFailure,
  isUnauthorized,
} from './apiError';
import { describeCustomerError, loadFailureMessage } from './failureMessages';

describe('failure classifiers', () => {
  it.each([
    [new ApiError(0, 'x'), 0, false, false, true],
    [new ApiError(401, 'x'), 401, true, false, false],
    [new ApiError(403, 'x'), 403, false, true, false],
    [new ApiError(404, 'x'), 404, false, true, false],
    [new ApiError(409, 'x'), 409, false, false, false],
    [new ApiError(500, 'x'), 500, false, false, true],
    [new ApiError(599, 'x'), 599, false, false, true],
    [new ApiError(600, 'x'), 600, false, false, false],
    [{ status: 503 }, 503, false, false, true],
    [new Error('CROSS_ORIGIN_API_REQUEST'), undefined, false, false, false],
    [{ status: '401' }, undefined, false, false, false],
    [null, undefined, false, false, false],
  ])('classifies %o', (failure, status, unauthorized, revoked, transient) => {
    expect(errorStatus(failure)).toBe(status);
    expect(isUnauthorized(failure)).toBe(unauthorized);
    expect(isAccessRevoked(failure)).toBe(revoked);
    expect(isTransientFailure(failure)).toBe(transient);
  });

  it('is an ordinary error carrying its message', () => {
    const failure = new ApiError(404, '订单不存在');
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toBe('订单不存在');
  });
});

describe('loadFailureMessage', () => {
  it.each([
    [
      'access revoked, even when stale',
      new ApiError(404, 'x'),
      true,
      '此资料已无法访问，请重新打开或刷新。',
    ],
    [
      'stale',
      new ApiError(0, 'x'),
      true,
      '暂时无法更新。当前显示上次读取的资料，可能已过期，请刷新确认。',
    ],
    [
      'an error value',
      new ApiError(500, '服务暂时不可用，请稍后重试。'),
      false,
      '服务暂时不可用，请稍后重试。',
    ],
    ['an error without a message', new Error(''), false, '资料读取失败，请重试。'],
    ['anything else', 'boom', false, '资料读取失败，请重试。'],
  ])('words %s', (_, failure, stale, expected) => {
    expect(loadFailureMessage(failure, stale)).toBe(expected);
  });
});

describe('describeCustomerError', () => {
  it.each([
    [new ApiError(401, 'x'), 'zh', '请先登录后继续。'],
    [new ApiError(403, 'x'), 'en', 'This account does not have permission for this action.'],
    [new ApiError(503, 'x'), 'en', 'The service is temporarily unavailable. Please retry later.'],
    [new ApiError(0, 'x'), 'zh', '网络暂时无法连接，请检查网络或连接设置后重试。'],
    [new ApiError(500, 'x'), 'en', 'fallback'],
    [new ApiError(404, 'x'), 'zh', '备用'],
    [{ status: 401 }, 'zh', '备用'],
    [new Error('x'), 'en', 'fallback'],
  ] as const)('words %o in %s', (failure, language, expected) => {
    expect(describeCustomerError(failure, language, '备用', 'fallback')).toBe(expected);
  });
});

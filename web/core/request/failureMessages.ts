import type { Language } from '../../i18n/language';
import { ApiError, isAccessRevoked } from './apiError';

// Chinese only: in English the document translator shows these from the interface texts.
export function loadFailureMessage(failure: unknown, stale: boolean): string {
  if (isAccessRevoked(failure)) return '此资料已无法访问，请重新打开或刷新。';
  if (stale) return '暂时无法更新。当前显示上次读取的资料，可能已过期，请刷新确认。';
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return '资料读取失败，请重试。';
}

const customerErrorTexts: Readonly<Record<number, Readonly<Record<Language, string>>>> = {
  401: { zh: '请先登录后继续。', en: 'Sign in to continue.' },
  403: {
    zh: '当前账号没有此操作权限。',
    en: 'This account does not have permission for this action.',
  },
  503: {
    zh: '服务暂时不可用，请稍后重试。',
    en: 'The service is temporarily unavailable. Please retry later.',
  },
  0: {
    zh: '网络暂时无法连接，请检查网络或连接设置后重试。',
    en: 'Cannot connect. Check your network or connection settings and retry.',
  },
};

export function describeCustomerError(
  failure: unknown,
  language: Language,
  zhFallback: string,
  enFallback: string,
): string {
  const known = failure instanceof ApiError ? customerErrorTexts[failure.status] : undefined;
  if (known) return known[language];
  return language === 'en' ? enFallback : zhFallback;
}

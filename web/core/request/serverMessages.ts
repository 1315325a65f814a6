import { hostIsWindows } from '../../host/bridge';
import { isEnglishDocument, pickText } from './pickText';
import { getServerBase, isLocalDevServer } from '../server/serverAddressStore';

// Server messages arrive in Chinese; in English only these exact messages are replaced.
export const serverMessageDictionary: Readonly<Record<string, string>> = {
  请先登录: 'Sign in to continue.',
  '请先登录（本地测试账号）': 'Sign in to your local test account first.',
  手机号或登录口令不正确: 'The phone number or PIN is incorrect.',
  手机号或本地口令不正确: 'The phone number or local PIN is incorrect.',
  '该手机号已有账号，请直接登录':
    'An account already exists for this phone number. Sign in instead.',
  '该手机号已有本地账号，请直接登录':
    'A local account already exists for this phone number. Sign in instead.',
  工号或登录口令不正确: 'The staff ID or passcode is incorrect.',
  工号或本地测试口令不正确: 'The staff ID or local test passcode is incorrect.',
  '请设置 6–12 位数字登录口令': 'Set a 6–12 digit sign-in PIN.',
  '请设置 4–12 位数字本地口令': 'Set a 4–12 digit local PIN.',
  需要管理员账号: 'An administrator account is required.',
  需要员工账号: 'A staff account is required.',
  需要客户账号: 'A customer account is required.',
};

function translateServerMessage(message: string): string {
  if (!isEnglishDocument()) return message;
  return Object.hasOwn(serverMessageDictionary, message)
    ? serverMessageDictionary[message]
    : message;
}

// Against the packaged server, 5xx and 403 get generic wording; the local development server
// shows its own messages, which are written for developers.
export function formatServerMessage(
  message: unknown,
  status: number,
  fallback: string = String(status),
): string {
  if (!isLocalDevServer()) {
    if (status >= 500) {
      return pickText(
        '服务暂时不可用，请稍后重试。',
        'The service is temporarily unavailable. Please try again later.',
      );
    }
    if (status === 403) {
      return pickText(
        '当前账号没有此操作权限。',
        'This account does not have permission for this action.',
      );
    }
  }
  if (Array.isArray(message)) {
    const texts = message.filter(
      (entry): entry is string => typeof entry === 'string' && entry !== '',
    );
    if (texts.length === 0) return fallback;
    return texts.map(translateServerMessage).join(pickText('；', '; '));
  }
  if (typeof message === 'string' && message !== '') return translateServerMessage(message);
  return fallback;
}

export function unreachableServerMessage(): string {
  if (isLocalDevServer()) {
    const base = getServerBase();
    const launcher = hostIsWindows()
      ? 'launchers\\start-core-api.cmd'
      : 'launchers/start-core-api.sh';
    return pickText(
      `连不上本地后端（${base}）。请先启动 ${launcher}，再重试。`,
      `Cannot reach the local server (${base}). Start ${launcher} and retry.`,
    );
  }
  return pickText(
    '无法连接服务，请检查网络或连接设置后重试。',
    'Cannot reach the server. Check your network or connection settings and retry.',
  );
}

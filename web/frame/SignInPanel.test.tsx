import { act, render, screen } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '../i18n';
import {
  clearSession,
  defaultServerBase,
  getSessionToken,
  setServerAddress,
  setSessionToken,
} from '../core';
import { SignInPanel } from './SignInPanel';

const localBase = 'http://127.0.0.1:4000/api/v1';

interface Sent {
  url: string;
  body: unknown;
  signal: AbortSignal | null | undefined;
}

// A server whose answer the test gives, recording what the panel sent.
function serve(answer: () => Promise<Response> = () => respond({ token: 'tok-new' })) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init?: RequestInit) => {
      sent.push({ url, body: JSON.parse(init?.body as string), signal: init?.signal });
      return answer();
    }),
  );
  return sent;
}

function respond(body: unknown, status = 200): Promise<Response> {
  return Promise.resolve(new Response(JSON.stringify(body), { status }));
}

function pending() {
  let resolve!: (response: Response) => void;
  const promise = new Promise<Response>((done) => (resolve = done));
  return { promise, resolve };
}

function showPanel(notice?: string) {
  const onSignedIn = vi.fn();
  const view = render(<SignInPanel notice={notice} onSignedIn={onSignedIn} />);
  return { onSignedIn, ...view };
}

const phoneInput = () => screen.getByLabelText('手机号');
const pinInput = () => screen.getByLabelText(/^(账号口令（|Account PIN \()/);
const registerButton = () => screen.getByRole('button', { name: '注册并登录' });
const signInButton = () => screen.getByRole('button', { name: '仅登录' });

async function fillIn(phone: string, pin: string, name = '') {
  const user = userEvent.setup();
  if (phone) await user.type(phoneInput(), phone);
  if (pin) await user.type(pinInput(), pin);
  if (name) await user.type(screen.getByLabelText('称呼（选填）'), name);
  return user;
}

afterEach(() => {
  setServerAddress(defaultServerBase);
  setLanguage('zh');
  clearSession();
});

describe('SignInPanel validation', () => {
  it.each([
    ['no phone', '', '123456', 'phone', '请填写手机号'],
    ['a phone of letters only', 'abcdefg', '123456', 'phone', '请填写手机号'],
    ['6 digits', '123456', '123456', 'phone', '手机号应为 7–15 位数字'],
    ['16 digits', '1234567890123456', '123456', 'phone', '手机号应为 7–15 位数字'],
    ['no PIN', '13800138000', '', 'pin', '请填写账号口令'],
    [
      'a 5-digit PIN on the packaged server',
      '13800138000',
      '12345',
      'pin',
      '账号口令应为 6–12 位数字',
    ],
  ])('refuses %s, focuses the field and sends nothing', async (_, phone, pin, field, error) => {
    const sent = serve();
    showPanel();
    const user = await fillIn(phone, pin);
    await user.click(signInButton());
    const input = field === 'phone' ? phoneInput() : pinInput();
    const errorId = `talvero-signin-${field}-error`;
    expect(document.getElementById(errorId)).toHaveTextContent(error);
    expect(document.getElementById(errorId)).toHaveAttribute('role', 'alert');
    expect(input).toHaveAttribute('aria-invalid', 'true');
    expect(input).toHaveFocus();
    expect(sent).toEqual([]);
  });

  it('shows both errors but focuses the phone first, and clears them once corrected', async () => {
    serve();
    showPanel();
    const user = await fillIn('12', '1');
    await user.click(signInButton());
    expect(screen.getAllByRole('alert').map((alert) => alert.textContent)).toEqual([
      '手机号应为 7–15 位数字',
      '账号口令应为 6–12 位数字',
    ]);
    expect(phoneInput()).toHaveFocus();
    await user.type(phoneInput(), '34567');
    await user.type(pinInput(), '23456');
    await user.click(signInButton());
    expect(screen.queryAllByRole('alert')).toEqual([]);
    expect(phoneInput()).toHaveAttribute('aria-invalid', 'false');
  });

  it('sends a hyphenated 11-digit phone exactly as typed', async () => {
    const sent = serve();
    showPanel();
    const user = await fillIn('138-0013-8000', '123456');
    await user.click(signInButton());
    expect(sent[0].body).toEqual({ phone: '138-0013-8000', pin: '123456', displayName: '' });
  });

  it('keeps only digits in the PIN, at most 12 of them', async () => {
    showPanel();
    await fillIn('', '12ab3-4');
    expect(pinInput()).toHaveValue('1234');
    await userEvent.type(pinInput(), '567890123456');
    expect(pinInput()).toHaveValue('123456789012');
  });

  it('accepts a 5-digit PIN on the local development server and says 4 in the label', async () => {
    setServerAddress(localBase);
    const sent = serve();
    showPanel();
    expect(pinInput()).toHaveAccessibleName('账号口令（4–12 位数字）');
    expect(pinInput()).toHaveAttribute('minlength', '4');
    const user = await fillIn('13800138000', '12345');
    await user.click(signInButton());
    expect(sent).toHaveLength(1);
  });

  it('says 6 in the label on the packaged server', () => {
    showPanel();
    expect(pinInput()).toHaveAccessibleName('账号口令（6–12 位数字）');
  });
});

describe('SignInPanel submission', () => {
  it.each([
    ['注册并登录', '/auth/register'],
    ['仅登录', '/auth/login'],
  ])(
    '%s sends the three fields to %s, stores the token and completes once',
    async (label, path) => {
      const sent = serve();
      const { onSignedIn } = showPanel();
      const user = await fillIn('13800138000', '123456', '王工');
      await user.click(screen.getByRole('button', { name: label }));
      expect(sent).toHaveLength(1);
      expect(sent[0].url).toBe(`${defaultServerBase}${path}`);
      expect(sent[0].body).toEqual({ phone: '13800138000', pin: '123456', displayName: '王工' });
      expect(getSessionToken()).toBe('tok-new');
      expect(onSignedIn).toHaveBeenCalledTimes(1);
    },
  );

  it('signs in, never registers, on Enter in the PIN', async () => {
    const sent = serve();
    showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.type(pinInput(), '{Enter}');
    expect(sent.map((request) => request.url)).toEqual([`${defaultServerBase}/auth/login`]);
  });

  it('sends one submission at a time and disables both buttons meanwhile', async () => {
    const answer = pending();
    const sent = serve(() => answer.promise);
    const { onSignedIn } = showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.click(signInButton());
    await user.type(pinInput(), '{Enter}');
    expect(sent).toHaveLength(1);
    expect(registerButton()).toBeDisabled();
    expect(signInButton()).toBeDisabled();
    answer.resolve(new Response('{"token":"tok-new"}'));
    await vi.waitFor(() => expect(signInButton()).toBeEnabled());
    expect(onSignedIn).toHaveBeenCalledTimes(1);
  });

  it("shows the server's refusal, stays signed out and can be tried again", async () => {
    const sent = serve(() => respond({ message: '手机号或登录口令不正确' }, 401));
    const { onSignedIn } = showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.click(signInButton());
    expect(screen.getByRole('alert')).toHaveTextContent('手机号或登录口令不正确');
    expect(getSessionToken()).toBe('');
    expect(onSignedIn).not.toHaveBeenCalled();
    await user.click(signInButton());
    expect(sent).toHaveLength(2);
  });

  it('does not sign in on an answer without a token', async () => {
    serve(() => respond({}));
    const { onSignedIn } = showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.click(signInButton());
    expect(screen.getByRole('alert')).toHaveTextContent('登录失败');
    expect(getSessionToken()).toBe('');
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it('cancels the submission when the panel goes away', async () => {
    const answer = pending();
    const sent = serve(() => answer.promise);
    const { onSignedIn, unmount } = showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.click(signInButton());
    unmount();
    expect(sent[0].signal?.aborted).toBe(true);
    answer.resolve(new Response('{"token":"tok-new"}'));
    await new Promise((settled) => setTimeout(settled, 20));
    expect(getSessionToken()).toBe('');
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it('ignores the answer when the session changed meanwhile', async () => {
    const answer = pending();
    serve(() => answer.promise);
    const { onSignedIn } = showPanel();
    const user = await fillIn('13800138000', '123456');
    await user.click(signInButton());
    await act(() => setSessionToken('tok-other'));
    answer.resolve(new Response('{"token":"tok-new"}'));
    await vi.waitFor(() => expect(signInButton()).toBeEnabled());
    expect(getSessionToken()).toBe('tok-other');
    expect(onSignedIn).not.toHaveBeenCalled();
  });
});

describe('SignInPanel texts', () => {
  it('shows the notice as an alert and toggles the PIN between hidden and shown', async () => {
    showPanel('登录已过期，请重新输入手机号登录。');
    expect(screen.getByRole('heading', { name: '登录 TALVERO' })).toHaveAttribute(
      'id',
      'talvero-signin-title',
    );
    expect(screen.getByRole('alert')).toHaveTextContent('登录已过期，请重新输入手机号登录。');
    const toggle = screen.getByRole('button', { name: '显示口令' });
    expect(pinInput()).toHaveAttribute('type', 'password');
    await userEvent.click(toggle);
    expect(toggle).toHaveTextContent('隐藏口令');
    expect(toggle).toHaveAttribute('aria-pressed', 'true');
    expect(pinInput()).toHaveAttribute('type', 'text');
  });

  it('words its own errors in the language shown at the time', async () => {
    showPanel();
    const user = userEvent.setup();
    await user.click(signInButton());
    expect(document.getElementById('talvero-signin-phone-error')).toHaveTextContent('请填写手机号');
    await act(() => setLanguage('en'));
    expect(document.getElementById('talvero-signin-phone-error')).toHaveTextContent(
      'Enter a phone number.',
    );
    expect(screen.getByRole('heading')).toHaveTextContent('Sign in to TALVERO');
    expect(pinInput()).toHaveAccessibleName('Account PIN (6–12 digits)');
  });
});

import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n';
import { ApiError, apiRequest, getSessionToken, isLocalDevServer, setSessionToken } from '../core';

export interface SignInPanelProps {
  notice?: string;
  onSignedIn: () => void;
}

type PhoneError = 'PHONE_REQUIRED' | 'PHONE_LENGTH';
type PinError = 'PIN_REQUIRED' | 'PIN_FORMAT';

const pinMaxLength = 12;

function checkPhone(phone: string): PhoneError | undefined {
  const digits = phone.replace(/\D/g, '');
  if (digits === '') return 'PHONE_REQUIRED';
  if (digits.length < 7 || digits.length > 15) return 'PHONE_LENGTH';
  return undefined;
}

function checkPin(pin: string, minLength: number): PinError | undefined {
  if (pin === '') return 'PIN_REQUIRED';
  if (!/^\d+$/.test(pin) || pin.length < minLength || pin.length > pinMaxLength) {
    return 'PIN_FORMAT';
  }
  return undefined;
}

export function SignInPanel({ notice, onSignedIn }: SignInPanelProps) {
  const zh = useLanguage() === 'zh';
  const text = (zhText: string, enText: string) => (zh ? zhText : enText);
  // The local development server accepts the shorter PINs of its test accounts.
  const pinMinLength = isLocalDevServer() ? 4 : 6;

  const [phone, setPhone] = useState('');
  const [pin, setPin] = useState('');
  const [name, setName] = useState('');
  const [pinShown, setPinShown] = useState(false);
  const [phoneError, setPhoneError] = useState<PhoneError>();
  const [pinError, setPinError] = useState<PinError>();
  // The failure value itself: its wording is chosen when it is shown.
  const [failure, setFailure] = useState<unknown>();
  const [busy, setBusy] = useState(false);
  // Two literal types: the input's attribute types differ between text and password fields.
  const pinType: { type: 'text' } | { type: 'password' } = pinShown
    ? { type: 'text' }
    : { type: 'password' };

  const phoneInputRef = useRef<HTMLInputElement>(null);
  const pinInputRef = useRef<HTMLInputElement>(null);
  const inFlightRef = useRef(false);
  const submissionRef = useRef<AbortController>(undefined);
  const shownRef = useRef(true);
  // The frame may hand a new callback while a submission is in flight.
  const signedInRef = useRef(onSignedIn);
  useLayoutEffect(() => {
    signedInRef.current = onSignedIn;
  });

  useLayoutEffect(
    () => () => {
      shownRef.current = false;
      submissionRef.current?.abort();
    },
    [],
  );

  async function submit(register: boolean) {
    if (inFlightRef.current) return;
    const nextPhoneError = checkPhone(phone);
    const nextPinError = checkPin(pin, pinMinLength);
    setPhoneError(nextPhoneError);
    setPinError(nextPinError);
    setFailure(undefined);
    if (nextPhoneError) {
      phoneInputRef.current?.focus();
      return;
    }
    if (nextPinError) {
      pinInputRef.current?.focus();
      return;
    }

    const request = new AbortController();
    submissionRef.current = request;
    inFlightRef.current = true;
    const token = getSessionToken();
    setBusy(true);
    try {
      const answer = await apiRequest<{ token?: unknown }>(
        register ? '/auth/register' : '/auth/login',
        {
          method: 'POST',
          body: JSON.stringify({ phone, pin, displayName: name }),
          signal: request.signal,
        },
      );
      if (!shownRef.current || request.signal.aborted || getSessionToken() !== token) return;
      // An answer without a token must not sign anyone in.
      if (typeof answer?.token !== 'string' || answer.token === '') {
        setFailure('MISSING_SESSION_TOKEN');
        return;
      }
      setSessionToken(answer.token);
      signedInRef.current();
    } catch (error) {
      if (shownRef.current && !request.signal.aborted) setFailure(error);
    } finally {
      inFlightRef.current = false;
      if (shownRef.current) setBusy(false);
    }
  }

  const phoneErrorText =
    phoneError === 'PHONE_REQUIRED'
      ? text('请填写手机号', 'Enter a phone number.')
      : phoneError === 'PHONE_LENGTH'
        ? text('手机号应为 7–15 位数字', 'Phone numbers are 7–15 digits.')
        : undefined;
  const pinErrorText =
    pinError === 'PIN_REQUIRED'
      ? text('请填写账号口令', 'Enter your account PIN.')
      : pinError === 'PIN_FORMAT'
        ? text(`账号口令应为 ${pinMinLength}–12 位数字`, `The PIN is ${pinMinLength}–12 digits.`)
        : undefined;
  const failureText =
    failure === undefined
      ? undefined
      : failure instanceof ApiError
        ? failure.message
        : text('登录失败', 'Sign-in failed.');

  return (
    <section class="signin-panel" aria-labelledby="talvero-signin-title" aria-busy={busy}>
      <h1 id="talvero-signin-title">{text('登录 TALVERO', 'Sign in to TALVERO')}</h1>
      {notice && (
        <p class="notice" role="alert">
          {notice}
        </p>
      )}
      <p>
        {text(
          '使用手机号和账号口令继续。当前未接入短信验证，请保管好账号口令。',
          'Continue with your phone number and account PIN. SMS verification is not available. Keep your account PIN safe.',
        )}
      </p>

      <div class="field">
        <label for="talvero-signin-phone">{text('手机号', 'Phone')}</label>
        <input
          ref={phoneInputRef}
          id="talvero-signin-phone"
          type="tel"
          name="phone"
          autocomplete="tel"
          maxLength={20}
          value={phone}
          aria-invalid={phoneError !== undefined}
          aria-describedby={phoneError ? 'talvero-signin-phone-error' : undefined}
          onInput={(event) => setPhone(event.currentTarget.value)}
        />
        {phoneErrorText && (
          <p id="talvero-signin-phone-error" class="field-error" role="alert">
            {phoneErrorText}
          </p>
        )}
      </div>

      <div class="field">
        <label for="talvero-signin-pin">
          {text(`账号口令（${pinMinLength}–12 位数字）`, `Account PIN (${pinMinLength}–12 digits)`)}
        </label>
        <div class="field-row">
          <input
            ref={pinInputRef}
            id="talvero-signin-pin"
            {...pinType}
            inputMode="numeric"
            name="pin"
            autocomplete="current-password"
            minLength={pinMinLength}
            maxLength={pinMaxLength}
            value={pin}
            aria-invalid={pinError !== undefined}
            aria-describedby={pinError ? 'talvero-signin-pin-error' : undefined}
            onInput={(event) => {
              const digits = event.currentTarget.value.replace(/\D/g, '').slice(0, pinMaxLength);
              // Written back at once: a refused letter leaves the state unchanged, so no
              // re-render would remove it from the field.
              event.currentTarget.value = digits;
              setPin(digits);
            }}
            onKeyDown={(event) => {
              if (event.key !== 'Enter') return;
              event.preventDefault();
              void submit(false);
            }}
          />
          <button
            type="button"
            class="ghost-button"
            aria-controls="talvero-signin-pin"
            aria-pressed={pinShown}
            onClick={() => setPinShown((value) => !value)}
          >
            {pinShown ? text('隐藏口令', 'Hide PIN') : text('显示口令', 'Show PIN')}
          </button>
        </div>
        {pinErrorText && (
          <p id="talvero-signin-pin-error" class="field-error" role="alert">
            {pinErrorText}
          </p>
        )}
      </div>

      <div class="field">
        <label for="talvero-signin-name">{text('称呼（选填）', 'Name (optional)')}</label>
        <input
          id="talvero-signin-name"
          type="text"
          name="displayName"
          autocomplete="nickname"
          maxLength={40}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>

      <p class="small-print">
        {text(
          '注册与登录都需要账号口令；服务器只保存口令摘要。旧账号如未设置口令，请联系管理员处理。',
          'Registration and sign-in require an account PIN. The server stores only its hash. Contact the administrator to recover an older account.',
        )}
      </p>

      <div class="actions">
        <button
          type="button"
          class="primary-button"
          disabled={busy}
          onClick={() => void submit(true)}
        >
          {text('注册并登录', 'Create & sign in')}
        </button>
        <button
          type="button"
          class="ghost-button"
          disabled={busy}
          onClick={() => void submit(false)}
        >
          {text('仅登录', 'Sign in')}
        </button>
      </div>

      {failureText && (
        <p class="form-error" role="alert">
          {failureText}
        </p>
      )}
    </section>
  );
}

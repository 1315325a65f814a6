import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  defaultServerBase,
  getServerBase,
  guardedNavigate,
  probeServerHealth,
  setServerAddress,
  validateServerAddress,
} from '../core';
import { useLanguage } from '../i18n';
import { ModalDialog } from '../ui';

export const localServerBase = 'http://127.0.0.1:4000/api/v1';

type Feedback =
  | { kind: 'none' }
  | { kind: 'connected'; mode: string }
  | { kind: 'failed' }
  | { kind: 'invalid' }
  | { kind: 'saved' }
  | { kind: 'not-persisted' };

function feedbackText(feedback: Feedback, zh: boolean): string {
  switch (feedback.kind) {
    case 'none':
      return '';
    case 'connected':
      return zh
        ? `已连通 TALVERO Core（${feedback.mode}）。可保存并使用。`
        : `Connected to TALVERO Core (${feedback.mode}). You can save this address.`;
    case 'failed':
      return zh
        ? '连接未通过。请检查地址、网络及服务是否上线；未发送账号信息。'
        : 'Connection failed. Check the address, network and service availability. No account information was sent.';
    case 'invalid':
      return zh
        ? '地址无效。请选择随包 HTTPS 服务或本机 localhost / 127.0.0.1 服务，地址末尾应为 /api/v1。'
        : 'Invalid address. Use the packaged HTTPS server or localhost / 127.0.0.1, ending in /api/v1.';
    case 'saved':
      return zh
        ? '地址已保存。切换服务后需重新登录，页面将重新加载；连通状态以测试结果为准。'
        : 'Address saved. Changing services signs you out and reloads the page. Test the connection to confirm availability.';
    case 'not-persisted':
      return zh
        ? '本次运行已使用该地址，但未能持久保存，请检查系统存储。'
        : 'Using this address for this session; storage could not save it.';
  }
}

// The floating button and the dialog where the server address is tested and switched. It lives
// beside the workspace, so it stays open while the workspace is re-created for a new server.
export function ConnectionSettings() {
  const zh = useLanguage() === 'zh';
  const [open, setOpen] = useState(false);
  const [address, setAddress] = useState('');
  const [feedback, setFeedback] = useState<Feedback>({ kind: 'none' });
  const [testing, setTesting] = useState(false);
  // Closing is refused while a test runs; the mask and Escape read this, not a stale render.
  const testingRef = useRef(false);
  const testButtonRef = useRef<HTMLButtonElement>(null);

  // Disabling the focused button during a test drops the focus to the page; give it back.
  useLayoutEffect(() => {
    if (!testing && open && document.activeElement === document.body) {
      testButtonRef.current?.focus();
    }
  }, [testing, open]);

  const launch = () => {
    setAddress(getServerBase());
    setFeedback({ kind: 'none' });
    setOpen(true);
  };

  const requestClose = () => {
    if (!testingRef.current) setOpen(false);
  };

  const edit = (text: string) => {
    setAddress(text);
    setFeedback({ kind: 'none' });
  };

  const test = async () => {
    testingRef.current = true;
    setTesting(true);
    setFeedback({ kind: 'none' });
    try {
      const health = await probeServerHealth(address);
      setFeedback({ kind: 'connected', mode: health.mode });
    } catch {
      setFeedback({ kind: 'failed' });
    } finally {
      testingRef.current = false;
      setTesting(false);
    }
  };

  const save = () => {
    let url: string;
    try {
      url = validateServerAddress(address);
    } catch {
      setFeedback({ kind: 'invalid' });
      return;
    }
    guardedNavigate(() => {
      const saved = setServerAddress(url);
      setAddress(saved.url);
      setFeedback({ kind: saved.persisted ? 'saved' : 'not-persisted' });
    });
  };

  const label = zh ? '连接设置' : 'Connection settings';
  const message = feedbackText(feedback, zh);
  return (
    <>
      <button
        type="button"
        class="core-connection-launcher"
        aria-label={label}
        title={label}
        onClick={launch}
      >
        <span aria-hidden="true">⚙</span>
        <span aria-hidden="true">{zh ? '连接' : 'Server'}</span>
      </button>
      {open && (
        <ModalDialog labelledBy="core-connection-title" onClose={requestClose}>
          <div class="core-connection">
            <header class="dialog-header">
              <h2 id="core-connection-title">{label}</h2>
              <button type="button" class="ghost-button" disabled={testing} onClick={requestClose}>
                {zh ? '关闭' : 'Close'}
              </button>
            </header>
            <p>
              {zh
                ? '默认连接 TALVERO HTTPS 服务；本地开发可显式切回本机。地址只保存在当前设备。'
                : 'Use the TALVERO HTTPS service by default, or explicitly switch to a local development server. The address is saved only on this device.'}
            </p>
            <label class="field">
              <span>Core API</span>
              <input
                type="url"
                value={address}
                disabled={testing}
                autoCapitalize="off"
                autoComplete="off"
                autoCorrect="off"
                spellcheck={false}
                onInput={(event) => edit(event.currentTarget.value)}
              />
            </label>
            <div class="actions">
              <button
                type="button"
                class="ghost-button"
                disabled={testing}
                onClick={() => edit(defaultServerBase)}
              >
                {zh ? '使用默认服务' : 'Default server'}
              </button>
              <button
                type="button"
                class="ghost-button"
                disabled={testing}
                onClick={() => edit(localServerBase)}
              >
                {zh ? '使用本机服务' : 'Local server'}
              </button>
            </div>
            <p class="small-print">
              {zh
                ? '不同服务的账号与数据独立。切换会清除本次登录和内存草稿，不会删除旧服务的数据；旧本地账号不会自动迁往线上。'
                : 'Accounts and data belong to each server. Switching clears this session and memory drafts, without deleting server data. Local accounts are not automatically migrated online.'}
            </p>
            {message !== '' && (
              <p class="feedback" role="status">
                {message}
              </p>
            )}
            <footer class="actions dialog-footer">
              <button
                ref={testButtonRef}
                type="button"
                class="ghost-button"
                disabled={testing}
                onClick={() => void test()}
              >
                {testing ? (zh ? '检测中…' : 'Checking…') : zh ? '测试连接' : 'Test connection'}
              </button>
              <button type="button" class="primary-button" disabled={testing} onClick={save}>
                {zh ? '保存并使用' : 'Save and use'}
              </button>
            </footer>
          </div>
        </ModalDialog>
      )}
    </>
  );
}

import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearSession,
  defaultServerBase,
  getServerBase,
  getSessionToken,
  setServerAddress,
  setSessionToken,
} from '../core';
import { AppRoot } from './AppRoot';
import { localServerBase } from './ConnectionSettings';

const dialog = () => screen.queryByRole('dialog', { name: '连接设置' });
const addressField = () => screen.getByLabelText<HTMLInputElement>('Core API');
const button = (name: string) => screen.getByRole('button', { name });
const feedback = () => document.querySelector('.core-connection [role="status"]')?.textContent;

function serve(health: () => Promise<Response>) {
  const fetchStub = vi.fn((url: string) =>
    new URL(url).pathname.endsWith('/health')
      ? health()
      : Promise.resolve(new Response(JSON.stringify({ items: [] }))),
  );
  vi.stubGlobal('fetch', fetchStub);
  return fetchStub;
}

const healthy = () =>
  Promise.resolve(
    new Response(JSON.stringify({ ok: true, service: 'talvero-core-api', mode: 'local-dev' })),
  );

function openDialog() {
  render(<AppRoot />);
  fireEvent.click(button('连接设置'));
  expect(dialog()).toBeInTheDocument();
}

beforeEach(() => {
  setServerAddress(defaultServerBase);
  clearSession();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  setServerAddress(defaultServerBase);
  clearSession();
});

describe('connection settings', () => {
  it('opens on the current address, and the presets fill the field without saving', () => {
    serve(healthy);
    openDialog();
    expect(button('连接设置')).toHaveAttribute('title', '连接设置');
    expect(addressField().value).toBe(defaultServerBase);
    fireEvent.click(button('使用本机服务'));
    expect(addressField().value).toBe(localServerBase);
    fireEvent.click(button('使用默认服务'));
    expect(addressField().value).toBe(defaultServerBase);
    expect(getServerBase()).toBe(defaultServerBase);
  });

  it('tests an address with the health probe and names the mode', async () => {
    const fetchStub = serve(healthy);
    openDialog();
    fireEvent.input(addressField(), { target: { value: 'http://localhost:4000' } });
    await act(async () => {
      fireEvent.click(button('测试连接'));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(fetchStub).toHaveBeenCalledWith(
      'http://localhost:4000/api/v1/health',
      expect.anything(),
    );
    expect(feedback()).toBe('已连通 TALVERO Core（local-dev）。可保存并使用。');
    fireEvent.input(addressField(), { target: { value: 'http://localhost:4000/' } });
    expect(feedback()).toBeUndefined();
  });

  it('fails a test of another HTTPS host without sending anything', async () => {
    const fetchStub = serve(healthy);
    openDialog();
    fireEvent.input(addressField(), { target: { value: 'https://elsewhere.example/api/v1' } });
    await act(async () => {
      fireEvent.click(button('测试连接'));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(feedback()).toBe('连接未通过。请检查地址、网络及服务是否上线；未发送账号信息。');
    expect(fetchStub.mock.calls.filter(([url]) => url.includes('elsewhere'))).toEqual([]);
  });

  it('stays open and disabled while a test runs, whatever Escape or the mask ask', async () => {
    let answer: (response: Response) => void = () => undefined;
    serve(() => new Promise<Response>((resolve) => (answer = resolve)));
    openDialog();
    fireEvent.click(button('测试连接'));
    expect(button('检测中…')).toBeDisabled();
    expect(button('关闭')).toBeDisabled();
    expect(button('保存并使用')).toBeDisabled();
    expect(addressField()).toBeDisabled();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    fireEvent.click(document.querySelector('.zoom-mask')!);
    expect(dialog()).toBeInTheDocument();
    await act(async () => {
      answer(new Response('not json', { status: 200 }));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(feedback()).toBe('连接未通过。请检查地址、网络及服务是否上线；未发送账号信息。');
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(dialog()).toBeNull();
  });

  it.each([
    ['an address of another host', 'https://elsewhere.example/api/v1'],
    ['an address with a query', `${localServerBase}?x=1`],
    ['a path other than the API', 'http://127.0.0.1:4000/v2'],
  ])('refuses to save %s and changes nothing', (_, address) => {
    serve(healthy);
    setSessionToken('token-1');
    openDialog();
    fireEvent.input(addressField(), { target: { value: address } });
    fireEvent.click(button('保存并使用'));
    expect(feedback()).toMatch(/^地址无效。/);
    expect(getServerBase()).toBe(defaultServerBase);
    expect(getSessionToken()).toBe('token-1');
  });

  it('saves the current address again without ending the session', () => {
    serve(healthy);
    setSessionToken('token-1');
    openDialog();
    fireEvent.click(button('保存并使用'));
    expect(feedback()).toMatch(/^地址已保存。/);
    expect(getSessionToken()).toBe('token-1');
  });

  it('switches to localhost:4000 written without a path, signs out and stays open', () => {
    serve(healthy);
    setSessionToken('token-1');
    openDialog();
    fireEvent.input(addressField(), { target: { value: 'http://localhost:4000' } });
    fireEvent.click(button('保存并使用'));
    expect(getServerBase()).toBe('http://localhost:4000/api/v1');
    expect(addressField().value).toBe('http://localhost:4000/api/v1');
    expect(getSessionToken()).toBe('');
    expect(dialog()).toBeInTheDocument();
    expect(feedback()).toMatch(/^地址已保存。/);
    // The workspace behind the dialog is a fresh one, on its home page.
    expect(screen.getByRole('button', { name: '进入花色库 →', hidden: true })).toBeInTheDocument();
  });

  it('says the address holds for this run only when storage refuses it', () => {
    serve(healthy);
    openDialog();
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    fireEvent.click(button('使用本机服务'));
    fireEvent.click(button('保存并使用'));
    expect(feedback()).toBe('本次运行已使用该地址，但未能持久保存，请检查系统存储。');
    expect(getServerBase()).toBe(localServerBase);
  });
});

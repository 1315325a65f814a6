import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { spawn } from 'node:child_process';
import { startCoreApi } from '../support/coreApi';
import { buildDir, waitUntil } from '../support/processes';
import {
  dropFileOnHost,
  expect,
  onlyHostWindow,
  test,
  unfocusHost,
  windowProperty,
} from './harness';
import type { WebDriverSession } from './webdriver';

const pageHelpers = `
  const button = (text) =>
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const fill = (selector, value) => {
    const field = document.querySelector(selector);
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };`;

async function press(host: WebDriverSession, text: string): Promise<void> {
  await host.waitFor<boolean>(
    `${pageHelpers} const b = button(${JSON.stringify(text)}); return !!b && !b.disabled;`,
    Boolean,
    20_000,
  );
  await host.execute(`${pageHelpers} button(arguments[0]).click();`, text);
}

async function signUpInHost(host: WebDriverSession, phone: string): Promise<void> {
  await press(host, '登录 / 注册');
  await host.execute(
    `${pageHelpers}
     fill('#talvero-signin-phone', arguments[0]);
     fill('#talvero-signin-pin', '2468');`,
    phone,
  );
  await press(host, '注册并登录');
  await host.waitFor<boolean>(
    `return !!document.querySelector('#talvero-catalog-search')`,
    Boolean,
    20_000,
  );
  await host.execute(`document.querySelector('#talvero-tab-service').click();`);
  await host.waitFor<boolean>(`return !!document.querySelector('#talvero-service-input')`, Boolean);
}

// 1 × 1 PNG.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

test('a picture dropped from the file manager is sent from the chat', async ({
  openHost,
  home,
}) => {
  const api = await startCoreApi();
  try {
    const host = await openHost();
    await signUpInHost(host, '13900008881');
    const file = join(home, 'wall.png');
    writeFileSync(file, png);
    await dropFileOnHost(file);
    await press(host, '发送 wall.png');
    const sent = await host.waitFor<number>(
      `return document.querySelectorAll('.chat-bubble.customer .chat-attachment.image img').length`,
      (count) => count === 1,
      20_000,
    );
    expect(sent).toBe(1);
  } finally {
    await api.stop();
  }
});

test('a reply while the window is unfocused shows one desktop notification and marks the window urgent', async ({
  openHost,
  hostEnv,
}) => {
  const api = await startCoreApi();
  const recorder = spawn(join(buildDir, 'test-tools', 'notify-recorder'), [], {
    env: hostEnv,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines: string[] = [];
  createInterface({ input: recorder.stdout }).on('line', (line) => lines.push(line));
  try {
    await waitUntil(() => lines.includes('ready'), 'the notification service');
    const host = await openHost();
    const window = await onlyHostWindow();
    const phone = '13900008882';
    await signUpInHost(host, phone);
    await host.execute(`document.querySelector('#talvero-tab-cart').click();`);
    await unfocusHost();
    await host.waitFor<boolean>('return !document.hasFocus()', Boolean);

    await api.staff('reply', phone, '您的样板已寄出，快递单号 SF1234。');
    await waitUntil(
      () => lines.some((line) => line.startsWith('notify\t')),
      'a notification',
      20_000,
    );
    const notices = lines.filter((line) => line.startsWith('notify\t'));
    expect(notices).toHaveLength(1);
    const [, id, , app, summary, body, actions] = notices[0].split('\t');
    expect([app, summary, body, actions]).toEqual([
      'TALVERO Desktop',
      '客服有新消息',
      '1 条未读',
      'default,客服有新消息',
    ]);
    // The text of the message never leaves the window.
    expect(notices[0]).not.toContain('SF1234');
    expect(await windowProperty(window, 'WM_HINTS')).toMatch(/urgency hint bit is set/i);

    // A click on the notification raises the window on the service section.
    recorder.stdin.write(`invoke ${id}\n`);
    await host.waitFor<boolean>(
      `return document.querySelector('.customer-frame')?.dataset.page === 'service'`,
      Boolean,
      10_000,
    );
    await waitUntil(
      async () => !/urgency hint bit is set/i.test(await windowProperty(window, 'WM_HINTS')),
      'the urgency hint to clear once the window has the focus',
    );
  } finally {
    recorder.kill();
    await api.stop();
  }
});

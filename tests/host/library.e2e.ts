import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { coreApiBase, startCoreApi } from '../support/coreApi';
import { waitUntil } from '../support/processes';
import { expect, test } from './harness';
import type { WebDriverSession } from './webdriver';

// Page helpers run inside the window: the host test has no locators, only script.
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

test('a detail in the window: originals land verified in Downloads, never overwritten, and similar patterns are found', async ({
  openHost,
  home,
}) => {
  const api = await startCoreApi();
  try {
    const host = await openHost();
    await press(host, '登录 / 注册');
    await host.execute(
      `${pageHelpers}
       fill('#talvero-signin-phone', '13900007777');
       fill('#talvero-signin-pin', '2468');`,
    );
    await press(host, '注册并登录');
    await host.waitFor<boolean>(
      `return !!document.querySelector('#talvero-catalog-search')`,
      Boolean,
      20_000,
    );
    await host.execute(`${pageHelpers} fill('#talvero-catalog-search', 'TV-MF-101');`);
    await host.waitFor<number>(
      `return document.querySelectorAll('.material-grid .material-tile').length`,
      (count) => count === 1,
      20_000,
    );
    await host.execute(`document.querySelector('.material-grid .material-tile').click();`);

    const library = (await (
      await fetch('http://127.0.0.1:4000/api/v1/catalog/library?search=TV-MF-101')
    ).json()) as { items: { originals: { name: string; sha256: string; bytes: number }[] }[] };
    const [original] = library.items[0].originals;
    const first = join(home, 'Downloads', original.name);
    const second = join(home, 'Downloads', original.name.replace(/(\.[^.]+)$/, ' (1)$1'));

    await press(host, '下载原文件');
    await waitUntil(() => existsSync(first), 'the verified original in Downloads', 30_000);
    await press(host, '下载原文件');
    await waitUntil(() => existsSync(second), 'the second download under a numbered name', 30_000);
    for (const path of [first, second]) {
      await waitUntil(() => readFileSync(path).byteLength === original.bytes, 'the whole file');
      expect(createHash('sha256').update(readFileSync(path)).digest('hex')).toBe(original.sha256);
    }

    // The engine's own picture read and upload from the window's origin: woods like this wood.
    await waitUntil(
      async () =>
        (
          (await (await fetch(`${coreApiBase}/recognition/status`)).json()) as {
            available: boolean;
          }
        ).available,
      'the recognition index',
      30_000,
    );
    await press(host, '相似花色');
    const found = await host.waitFor<{ codes: string[]; alert: string | null }>(
      `return {
         codes: [...document.querySelectorAll('.similar-pattern strong')].map((c) => c.textContent),
         alert: document.querySelector('.similar-patterns [role="alert"]')?.textContent ?? null,
       };`,
      (state) => state.codes.length > 0 || state.alert !== null,
      30_000,
    );
    expect(found.alert).toBeNull();
    for (const code of found.codes) expect(code).toMatch(/^TV-M[FH]-/);
  } finally {
    await api.stop();
  }
});

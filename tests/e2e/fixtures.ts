// Browser tests: Chromium on the built interface, served from a loopback origin, talking to a
// fresh local core API.
import AxeBuilder from '@axe-core/playwright';
import { test as base, expect, type Page } from '@playwright/test';
import { coreApiBase, startCoreApi, type CoreApi } from '../support/coreApi';
import { serveInterface, type StaticSite } from '../support/staticServer';

export const test = base.extend<object, { coreApi: CoreApi; site: StaticSite }>({
  coreApi: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      const api = await startCoreApi();
      await use(api);
      await api.stop();
    },
    { scope: 'worker' },
  ],
  site: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      const site = await serveInterface();
      await use(site);
      await site.close();
    },
    { scope: 'worker' },
  ],
});

export { expect };

let phones = 0;
// A phone number no other test of this run uses.
export function newPhone(): string {
  phones += 1;
  return `139${String(process.pid % 10000).padStart(4, '0')}${String(phones).padStart(4, '0')}`;
}

// Opens the client and registers a new customer from the home page; returns the phone.
export async function signUp(page: Page, origin: string): Promise<string> {
  const phone = newPhone();
  await page.goto(origin);
  await page.getByRole('button', { name: '登录 / 注册' }).click();
  await register(page, phone);
  return phone;
}

export async function register(page: Page, phone: string, name = '林工'): Promise<void> {
  await page.getByLabel('手机号').fill(phone);
  await page.getByLabel(/账号口令/).fill('2468');
  await page.getByLabel('称呼（选填）').fill(name);
  await page.getByRole('button', { name: '注册并登录' }).click();
}

export async function expectNoAxeViolations(page: Page): Promise<void> {
  // Contrast is judged on the settled page, not halfway through a section's fade-in.
  await page.waitForFunction(() =>
    document.getAnimations().every((animation) => animation.playState !== 'running'),
  );
  const results = await new AxeBuilder({ page }).analyze();
  expect(
    results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
  ).toEqual([]);
}

// In English the page shows no Chinese outside what is marked as free text (`data-no-i18n`):
// visible text, the translated attributes, picture descriptions and the window title.
export async function expectEnglishOnly(page: Page): Promise<void> {
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
  const chinese = await page.evaluate(() => {
    const cjk = /[\p{Script=Han}\u3000-\u303f\uff00-\uffef]/u;
    const found: string[] = [];
    const optedOut = (element: Element) => element.closest('[data-no-i18n]') !== null;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent || optedOut(parent) || parent.closest('script, style, template')) continue;
      if (!parent.checkVisibility() || !cjk.test(node.textContent ?? '')) continue;
      found.push(`text "${node.textContent?.trim()}" in <${parent.tagName.toLowerCase()}>`);
    }
    for (const element of document.body.querySelectorAll('*')) {
      if (optedOut(element)) continue;
      for (const name of ['placeholder', 'title', 'aria-label', 'alt']) {
        const value = element.getAttribute(name);
        if (value && cjk.test(value)) found.push(`${name} "${value}"`);
      }
    }
    if (cjk.test(document.title)) found.push(`title "${document.title}"`);
    return found;
  });
  expect(chinese).toEqual([]);
}

// Signs in through the API as a customer the test registered, for checking what the client
// wrote; resolves to a function that sends a request with that customer's token.
export async function customerApi(
  phone: string,
  pin = '2468',
): Promise<<T>(path: string) => Promise<T>> {
  const login = await fetch(`${coreApiBase}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ phone, pin }),
  });
  const { token } = (await login.json()) as { token: string };
  return async <T>(path: string) => {
    const answer = await fetch(`${coreApiBase}${path}`, {
      headers: { authorization: `Bearer ${token}` },
    });
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return (await answer.json()) as T;
  };
}

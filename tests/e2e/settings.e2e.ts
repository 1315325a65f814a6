import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { coreApiBase } from '../support/coreApi';
import {
  expect,
  expectEnglishOnly,
  expectNoAxeViolations,
  newPhone,
  register,
  signUp,
  test,
} from './fixtures';

// Under forced colours the selected entry of a group shows the system's highlight text on the
// system's highlight: the group's sliding one behind it, or its own background.
async function expectSelectionHighlighted(page: Page, group: string): Promise<void> {
  const seen = () =>
    page.evaluate((selector) => {
      const box = document.querySelector<HTMLElement>(selector);
      const entry = box?.querySelector<HTMLElement>(
        ':scope > [aria-selected="true"], :scope > [aria-current="page"], :scope > [aria-pressed="true"]',
      );
      if (!box || !entry) return 'no selected entry';
      const probe = document.createElement('span');
      probe.style.cssText =
        'forced-color-adjust: none; color: Highlight; background: HighlightText';
      document.body.append(probe);
      const system = getComputedStyle(probe);
      const [highlight, highlightText] = [system.color, system.backgroundColor];
      probe.remove();
      const name = (colour: string) =>
        colour === highlight ? 'Highlight' : colour === highlightText ? 'HighlightText' : colour;
      const own = getComputedStyle(entry);
      const sliding = box.hasAttribute('data-glass-selection');
      // A background of the entry's own would hide the sliding highlight.
      if (sliding && own.backgroundColor !== 'rgba(0, 0, 0, 0)')
        return `entry covers the highlight with ${own.backgroundColor}`;
      const behind = sliding
        ? getComputedStyle(box, '::before').backgroundColor
        : own.backgroundColor;
      return `${name(own.color)} on ${name(behind)}`;
    }, group);
  await expect.poll(seen, { message: group }).toBe('HighlightText on Highlight');
}

test.describe('connection settings, English mode and the frame under stress', () => {
  test('switches from the local core API to another local address and back', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    await signUp(page, site.origin);
    await expect(page.getByRole('button', { name: '账户菜单' })).toBeVisible();

    await page.getByRole('button', { name: '连接设置' }).click();
    const dialog = page.getByRole('dialog', { name: '连接设置' });
    const field = dialog.getByLabel('Core API');
    await expect(field).toHaveValue('http://127.0.0.1:4000/api/v1');
    await dialog.getByRole('button', { name: '测试连接' }).click();
    await expect(dialog.getByRole('status')).toHaveText(
      '已连通 TALVERO Core（local）。可保存并使用。',
    );
    await expectNoAxeViolations(page);

    await field.fill('http://localhost:4000');
    await dialog.getByRole('button', { name: '保存并使用' }).click();
    await expect(field).toHaveValue('http://localhost:4000/api/v1');
    await expect(dialog.getByRole('status')).toContainText('地址已保存。');
    // Behind the dialog: a fresh workspace on its home page, signed out.
    await dialog.getByRole('button', { name: '关闭' }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByRole('button', { name: '登录 / 注册' })).toBeVisible();
    const preview = page.getByRole('region', { name: '花色预览' }).locator('img').first();
    await expect(preview).toHaveAttribute('src', /^http:\/\/localhost:4000\/api\/v1\//);

    await page.getByRole('button', { name: '连接设置' }).click();
    await expect(field).toHaveValue('http://localhost:4000/api/v1');
    await dialog.getByRole('button', { name: '使用本机服务' }).click();
    await dialog.getByRole('button', { name: '保存并使用' }).click();
    await expect(field).toHaveValue('http://127.0.0.1:4000/api/v1');
    await page.keyboard.press('Escape');
    await expect(dialog).toBeHidden();
    await expect(preview).toHaveAttribute('src', /^http:\/\/127\.0\.0\.1:4000\/api\/v1\//);
  });

  test('English shows no Chinese on any view a guest or a customer reaches', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    await page.goto(site.origin);
    await page.getByRole('button', { name: 'EN' }).click();
    await expect(page.getByRole('img').first()).toBeVisible();
    await expectEnglishOnly(page);

    await page.getByRole('button', { name: 'Connection settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Connection settings' });
    await dialog.getByRole('button', { name: 'Test connection' }).click();
    await expect(dialog.getByRole('status')).toContainText('Connected to TALVERO Core');
    await expectEnglishOnly(page);
    await dialog.getByRole('button', { name: 'Close' }).click();

    await page.getByRole('button', { name: 'Explore materials →' }).click();
    await expectEnglishOnly(page);
    for (const tab of ['Cart', 'Advisor', 'Mine']) {
      await page.getByRole('tab', { name: tab }).click();
      await expectEnglishOnly(page);
    }
    await page.getByRole('button', { name: 'Sign in / Register' }).first().click();
    await expectEnglishOnly(page);
    await page.getByLabel('Phone').fill('12');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await expect(page.getByRole('alert').first()).toBeVisible();
    await expectEnglishOnly(page);

    await page.getByLabel('Phone').fill(newPhone());
    await page.getByLabel(/Account PIN/).fill('2468');
    await page.getByRole('button', { name: 'Create & sign in' }).click();
    const trigger = page.getByRole('button', { name: 'Account menu' });
    await expect(trigger).toBeVisible();
    await expectEnglishOnly(page);
    for (const item of ['My account', 'My orders', 'Saved materials', 'Notifications']) {
      await trigger.click();
      await expect(page.getByRole('menu', { name: 'Account actions' })).toBeVisible();
      await expectEnglishOnly(page);
      await page.getByRole('menuitem', { name: item }).click();
      await expectEnglishOnly(page);
    }
    for (const tab of ['Surfaces', 'Cart', 'Advisor', 'Home']) {
      await page.getByRole('tab', { name: tab }).click();
      await expectEnglishOnly(page);
    }
  });

  test('keyboard paths never leave the focus on the page body', async ({ page, site, coreApi }) => {
    const phone = newPhone();
    await page.goto(site.origin);
    const explore = page.getByRole('button', { name: '进入花色库 →' });
    await explore.focus();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('heading', { level: 1, name: '找到适合空间的材质' })).toBeFocused();

    // Left from the first section's tab, and Home, lead to the home page without a tab bar.
    await page.getByRole('tab', { name: '花色' }).focus();
    await page.keyboard.press('ArrowLeft');
    await expect(explore).toBeFocused();
    await page.keyboard.press('Enter');
    await page.getByRole('tab', { name: '花色' }).focus();
    await page.keyboard.press('End');
    await expect(page.getByRole('tab', { name: '我的' })).toBeFocused();
    await page.keyboard.press('ArrowRight');
    await expect(explore).toBeFocused();
    await page.keyboard.press('Enter');
    await page.getByRole('tab', { name: '花色' }).focus();
    await page.keyboard.press('Home');
    await expect(explore).toBeFocused();

    // An item of the account menu chosen with the keys lands on its pane's heading.
    await page.getByRole('button', { name: '登录 / 注册' }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByLabel('手机号')).toBeFocused();
    await register(page, phone);
    const trigger = page.getByRole('button', { name: '账户菜单' });
    await trigger.focus();
    await page.keyboard.press('ArrowDown');
    await expect(page.getByRole('menuitem', { name: '个人中心' })).toBeFocused();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('heading', { level: 2, name: '订单进度' })).toBeFocused();

    // The sign-in panel that replaces the sections after an expiry takes the focus.
    await page.getByRole('tab', { name: '我的' }).focus();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expect(page.getByRole('tab', { name: '购物车' })).toBeFocused();
    await coreApi.staff('revoke-tokens', phone);
    await expect(page.getByLabel('手机号')).toBeFocused({ timeout: 15_000 });
  });

  test('a catalogue record without a name leaves the home page whole', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    // A stand-in for a server that sends one broken record before the good ones.
    await page.route('**/api/v1/catalog/library**', async (route) => {
      const answer = await route.fetch();
      const body = (await answer.json()) as { items: { thumbnail?: string }[] };
      const broken = { id: 'broken', thumbnail: body.items[0]?.thumbnail ?? '' };
      await route.fulfill({ response: answer, json: { ...body, items: [broken, ...body.items] } });
    });
    await page.goto(site.origin);
    const previews = page.getByRole('region', { name: '花色预览' });
    await expect(previews.getByRole('button', { name: '浏览花色库' })).toHaveCount(3);
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(page.getByRole('button', { name: '进入花色库 →' })).toBeVisible();
  });

  test('in forced colours every selected entry shows the highlight text on the highlight', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    const folder = mkdtempSync(join(tmpdir(), 'talvero-forced-'));
    const library = (await (await fetch(`${coreApiBase}/catalog/library`)).json()) as {
      items: { id: string }[];
    };
    const preview = await fetch(
      `${coreApiBase}/catalog/materials/${library.items[0].id}/assets/preview/0`,
    );
    const photo = join(folder, 'photo.jpg');
    writeFileSync(photo, Buffer.from(await preview.arrayBuffer()));

    await page.emulateMedia({ forcedColors: 'active' });
    await signUp(page, site.origin);
    await expectSelectionHighlighted(page, '.customer-tabs');
    await expectSelectionHighlighted(page, '.lang-switch');
    await page.getByRole('tab', { name: /^我的/ }).click();
    await expectSelectionHighlighted(page, '.account-panes');
    await page.getByRole('tab', { name: /^花色/ }).click();
    await expectSelectionHighlighted(page, '.material-series-tabs');
    await page.getByRole('button', { name: '拍照或选图找花色' }).click();
    await page.locator('.recognition input[type="file"]').setInputFiles(photo);
    await expectSelectionHighlighted(page, '.recognition-modes');
    rmSync(folder, { recursive: true, force: true });
  });
});

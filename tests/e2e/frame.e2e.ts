import { expect, expectNoAxeViolations, newPhone, register, signUp, test } from './fixtures';

test.describe('the customer frame against the local core API', () => {
  test('a guest sees live previews on the home page and a guest panel under the cart', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    await page.goto(site.origin);
    await expect(page).toHaveTitle('TALVERO 岚朔');
    const previews = page.getByRole('region', { name: '花色预览' });
    await expect(previews.getByRole('button', { name: '浏览花色库' })).toHaveCount(3);
    await expect(previews.locator('img').first()).toHaveJSProperty('complete', true);
    await expectNoAxeViolations(page);

    await page.getByRole('button', { name: '进入花色库 →' }).click();
    await page.getByRole('tab', { name: '购物车' }).click();
    await expect(page.getByRole('heading', { name: '为项目挑选合适的花色' })).toBeVisible();
    await expect(page).toHaveTitle('TALVERO 岚朔 · 客户端');
    await expectNoAxeViolations(page);
  });

  test('registers, shows the account menu and signs out', async ({ page, site, coreApi }) => {
    void coreApi;
    await page.goto(site.origin);
    await page.getByRole('button', { name: '登录 / 注册' }).click();
    await expect(page.getByRole('heading', { name: '登录 TALVERO' })).toBeVisible();
    await expectNoAxeViolations(page);
    await register(page, newPhone(), '林工');

    const trigger = page.getByRole('button', { name: '账户菜单' });
    await expect(trigger).toContainText('林工');
    await trigger.click();
    const menu = page.getByRole('menu', { name: '账户操作' });
    await expect(menu.getByRole('menuitem')).toHaveText([
      '个人中心',
      '我的订单',
      '我的收藏',
      '消息通知',
      '退出登录',
    ]);
    await expect(menu.getByRole('menuitem', { name: '个人中心' })).toBeFocused();
    await expectNoAxeViolations(page);
    await page.keyboard.press('Escape');
    await expect(menu).toBeHidden();
    await expect(trigger).toBeFocused();

    await trigger.click();
    await page.getByRole('menuitem', { name: '退出登录' }).click();
    await expect(page.getByRole('button', { name: '进入花色库 →' })).toBeVisible();
    await expect(page.getByRole('button', { name: '登录 / 注册' })).toBeVisible();
  });

  test('an expired session reopens sign-in and returns to the cart', async ({
    page,
    site,
    coreApi,
  }) => {
    const phone = await signUp(page, site.origin);
    await page.getByRole('tab', { name: '购物车' }).click();
    await expect(page.getByRole('tabpanel')).toBeVisible();

    await coreApi.staff('revoke-tokens', phone);
    await expect(page.getByText('登录已过期，请重新输入手机号登录。')).toBeVisible({
      timeout: 15_000,
    });
    await page.getByLabel('手机号').fill(phone);
    await page.getByLabel(/账号口令/).fill('2468');
    await page.getByRole('button', { name: '仅登录' }).click();
    await expect(page.getByRole('tab', { name: '购物车' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
  });

  test('unread staff replies show in the service tab and the title', async ({
    page,
    site,
    coreApi,
  }) => {
    const phone = await signUp(page, site.origin);
    await page.getByRole('tab', { name: '购物车' }).click();

    await coreApi.staff('reply', phone, '样板已寄出，请查收。');
    await coreApi.staff('reply', phone, '物流单号稍后发您。');
    const service = page.getByRole('tab', { name: /客服/ });
    await expect(service).toHaveText('客服（2），2 条未读', { timeout: 15_000 });
    await expect(page).toHaveTitle('TALVERO 客户端 · 客服有 2 条新消息');
    await service.click();
    await expect(page).toHaveTitle('TALVERO 岚朔 · 客户端');
  });

  test('arrow keys move between the tabs and English translates the frame', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    await page.goto(site.origin);
    await page.getByRole('button', { name: '进入花色库 →' }).click();
    const browse = page.getByRole('tab', { name: '花色' });
    await browse.focus();
    await page.keyboard.press('ArrowRight');
    await expect(page.getByRole('tab', { name: '购物车' })).toBeFocused();
    await page.keyboard.press('End');
    await expect(page.getByRole('tab', { name: '我的' })).toHaveAttribute('aria-selected', 'true');
    await page.keyboard.press('Home');
    await expect(page.getByRole('button', { name: '进入花色库 →' })).toBeVisible();

    await page.getByRole('button', { name: 'EN' }).click();
    await expect(page.getByRole('button', { name: 'Explore materials →' })).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    await page.getByRole('button', { name: 'Explore materials →' }).click();
    await expect(page.getByRole('tablist', { name: 'Sections' })).toBeVisible();
    await expect(page.getByRole('tab', { name: 'Surfaces' })).toBeVisible();
    await page.getByRole('button', { name: '中' }).click();
    await expect(page.getByRole('tablist', { name: '客户端分区' })).toBeVisible();
    await expect(page.getByRole('tab', { name: '花色' })).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('lang', 'zh-CN');
  });
});

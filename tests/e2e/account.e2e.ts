import type { Locator, Page } from '@playwright/test';
import {
  customerApi,
  expect,
  expectEnglishOnly,
  expectNoAxeViolations,
  newPhone,
  test,
} from './fixtures';

async function signIn(page: Page, origin: string, phone: string) {
  await page.goto(origin);
  await page.getByRole('button', { name: '登录 / 注册' }).click();
  await page.getByLabel('手机号').fill(phone);
  await page.getByLabel(/账号口令/).fill('2468');
  await page.getByRole('button', { name: '仅登录' }).click();
  await expect(page.getByRole('button', { name: '账户菜单' })).toBeVisible();
}

// Opens a pane of the account view through its navigation.
async function pane(page: Page, name: string): Promise<Locator> {
  await page.getByRole('tab', { name: /^我的/ }).click();
  await page.getByRole('navigation', { name: '账户内容' }).getByRole('button', { name }).click();
  return page.locator('.account-view');
}

test.describe('the cart and the account view against the local core API', () => {
  test('collects samples, sends them to service and orders them', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    const phone = newPhone();
    await coreApi.staff('demo', phone, '--pin', '2468');
    await signIn(page, site.origin, phone);

    // Three patterns from the library into the cart.
    const tiles = page.locator('.material-grid .material-tile');
    for (const index of [0, 1, 2]) {
      await tiles.nth(index).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('button', { name: '加入购物车' }).click();
      await expect(dialog.getByRole('status')).toHaveText('已加入购物车');
      await dialog.getByRole('button', { name: '关闭' }).click();
    }
    await page.getByRole('tab', { name: /^购物车/ }).click();
    const lines = page.locator('.cart-line');
    await expect(lines).toHaveCount(3);
    await expectNoAxeViolations(page);

    // Quantities stay within 1..10; a clear can be undone with the lines in their order.
    const first = lines.first();
    await first.getByRole('button', { name: /^增加/ }).click();
    await expect(first.locator('.cart-stepper span')).toHaveText('2');
    const order = await lines.locator('strong').allTextContents();
    await page.getByRole('button', { name: '清空' }).click();
    await page.getByRole('button', { name: '确认清空 3 款' }).click();
    await expect(lines).toHaveCount(0);
    await page.getByRole('button', { name: '撤销' }).click();
    await expect(page.getByText('已撤销清空')).toBeVisible();
    expect(await lines.locator('strong').allTextContents()).toEqual(order);

    await page.getByRole('button', { name: '提交给客服' }).click();
    await expect(page.getByText('已提交给客服，请在「客服」页跟进')).toBeVisible();
    const api = await customerApi(phone);
    const { items: conversations } = await api<{ items: { id: string }[] }>(
      '/conversations?limit=1&status=all',
    );
    const { item } = await api<{ item: { messages: { text: string }[] } }>(
      `/conversations/${conversations[0].id}/messages?limit=50`,
    );
    expect(item.messages.at(-1)?.text).toMatch(/^我想申请这几款样品：/);

    // An order needs a name and seven digits of phone.
    await page.getByLabel('手机号').fill('138 - 000');
    await page.getByLabel('联系人').fill('林工');
    await page.getByRole('button', { name: '下单' }).click();
    await expect(page.getByText('请填写联系人和手机号')).toBeVisible();
    await page.getByLabel('手机号').fill('+86 138-0000-1111');
    await page.getByLabel('收货地址').fill('上海市徐汇区示例路 1 号');
    await page.getByRole('button', { name: '下单' }).click();
    await expect(page.getByText(/^下单成功：order-/)).toBeVisible();
    const placed = (await page.getByText(/^下单成功：/).textContent())!.match(/order-[\w-]+/)![0];

    // Service moves it along; the orders pane and the notices follow.
    await coreApi.staff('stage', placed, '质检');
    await coreApi.staff('logistics', placed, '顺丰速运');
    const view = await pane(page, '订单');
    const card = view.locator('.order-card', { hasText: placed });
    await expect(card.locator('.pipeline-done')).toHaveCount(4);
    await expect(card.locator('.pipeline-current')).toHaveText('质检');
    await expect(card.locator('.order-logistics')).toHaveText('顺丰速运 · 单号待补');
    await expectNoAxeViolations(page);
  });

  test('follows notices, decides quotes and finds saved and viewed patterns', async ({
    page,
    site,
    coreApi,
  }) => {
    const phone = newPhone();
    await coreApi.staff('demo', phone, '--pin', '2468');
    await coreApi.staff('quote', phone, 'quoted', '--message', '第二份报价');
    await signIn(page, site.origin, phone);
    const api = await customerApi(phone);

    // The overview's tiles say what the server counts.
    const view = await pane(page, '概览');
    const summary = await api<{ orderCount: number; quoteCount: number; favoriteCount: number }>(
      '/me/overview?summary=true',
    );
    const tile = (label: string) =>
      view.locator('.account-tile', { hasText: label }).locator('strong');
    await expect(tile('我的订单')).toHaveText(String(summary.orderCount));
    await expect(tile('询价报价')).toHaveText(String(summary.quoteCount));
    await expect(tile('我的收藏')).toHaveText(String(summary.favoriteCount));
    await expectNoAxeViolations(page);

    // Notices: one marked read, then all.
    await pane(page, '通知');
    const unreadRows = view.locator('.notice-row.notice-unread');
    const before = await unreadRows.count();
    expect(before).toBeGreaterThan(1);
    await unreadRows.first().getByRole('button', { name: '标为已读' }).click();
    await expect(unreadRows).toHaveCount(before - 1);
    await view.getByRole('button', { name: '全部标为已读' }).click();
    await expect(unreadRows).toHaveCount(0);
    await expect(tile('未读通知')).toHaveText('0');
    await expectNoAxeViolations(page);

    // Quotes: one accepted after its confirmation, and its order highlighted; one declined.
    await pane(page, '询价');
    await view.getByLabel('询价状态').selectOption('quoted');
    const cards = view.locator('.quote-card');
    await expect(cards).toHaveCount(2);
    await cards.first().getByRole('button', { name: '查看报价' }).click();
    await view.getByRole('button', { name: '接受报价' }).click();
    const confirm = page.getByRole('dialog', { name: '确认报价决定' });
    await expectNoAxeViolations(page);
    await confirm.getByRole('button', { name: '确认接受并建立订单记录' }).click();
    await expect(view.getByText('报价已确认。订单记录可在我的订单中查看。')).toBeVisible();
    await view.getByRole('button', { name: '查看订单' }).click();
    await expect(view.locator('.order-card.current')).toHaveCount(1);

    await pane(page, '询价');
    await expect(cards).toHaveCount(1);
    await cards.first().getByRole('button', { name: '查看报价' }).click();
    await view.getByRole('button', { name: '拒绝报价' }).click();
    await page.getByRole('dialog').getByRole('button', { name: '确认拒绝报价' }).click();
    await expect(view.getByText('已拒绝这份报价。')).toBeVisible();

    // Saved and viewed patterns open their details.
    for (const name of ['收藏', '足迹']) {
      await pane(page, name);
      const tiles = view.locator('.selection-tile:enabled');
      await expect(tiles.first()).toBeVisible();
      await tiles.first().click();
      await expect(page.getByRole('dialog')).toBeVisible();
      await expectNoAxeViolations(page);
      await page.getByRole('dialog').getByRole('button', { name: '关闭' }).click();
    }

    // Every pane in English.
    await page.getByRole('button', { name: 'EN' }).click();
    for (const name of ['Overview', 'Orders', 'Inquiries', 'Notices', 'Saved', 'Recent']) {
      await page
        .getByRole('navigation', { name: 'Account sections' })
        .getByRole('button', { name })
        .click();
      await expect(view.locator('[aria-busy="true"]')).toHaveCount(0);
      await expectEnglishOnly(page);
    }
    await page.getByRole('tab', { name: /^Cart/ }).click();
    await expect(page.locator('.sample-cart')).toBeVisible();
    await expectEnglishOnly(page);
  });
});

import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import {
  customerApi,
  expect,
  expectEnglishOnly,
  expectNoAxeViolations,
  newPhone,
  register,
  test,
} from './fixtures';

interface Original {
  name: string;
  sha256: string;
  bytes: number;
}

interface Message {
  text?: string;
  card?: { id?: string };
}

test.describe('the pattern library against the local core API', () => {
  test('a guest finds a pattern, signs up from it and uses every action of its detail', async ({
    page,
    site,
    coreApi,
  }) => {
    await page.goto(site.origin);
    await page.getByRole('button', { name: '进入花色库 →' }).click();
    const search = page.getByPlaceholder('输入花色编码、名称或系列');
    const tiles = page.locator('.material-grid .material-tile');
    const count = page.locator('.material-results strong');
    await expect(count).toHaveText(/^\d+ 条目录花色$/);
    // The grid holds only the tiles near the view; the count says how many the list has.
    const all = (await count.textContent()) ?? '';
    await expectNoAxeViolations(page);

    // By code, by series, then back to everything.
    await search.fill('TV-MF-101');
    await expect(tiles).toHaveCount(1);
    await expect(count).toHaveText('1 条目录花色');
    await page.getByRole('button', { name: '清除筛选' }).click();
    await expect(count).toHaveText(all);
    await page
      .getByRole('group', { name: '按系列筛选' })
      .getByRole('button', { name: '纯色' })
      .click();
    await expect(tiles.first()).toContainText('纯色');
    await expect(count).not.toHaveText(all);
    const solids = Number.parseInt((await count.textContent()) ?? '', 10);
    expect(solids).toBeLessThan(Number.parseInt(all, 10));
    await page.getByRole('button', { name: '清除筛选' }).click();
    await expect(count).toHaveText(all);
    await search.fill('TV-MF-101');
    await expect(tiles).toHaveCount(1);

    // The detail: gallery, enlarged viewer, wheel zoom.
    await tiles.first().click();
    const dialog = page.getByRole('dialog');
    await expect(page.getByRole('dialog', { name: /烟熏木纹/ })).toBeVisible();
    await expect(dialog.getByRole('button', { name: '放大查看花色' })).toBeFocused();
    await dialog
      .getByRole('group', { name: '图片分类' })
      .getByRole('button', { name: '空间应用' })
      .click();
    await expect(dialog.getByRole('button', { name: /^查看大图: / })).toBeEnabled();
    await expectNoAxeViolations(page);
    await dialog.getByRole('button', { name: '放大查看花色' }).click();
    const stage = dialog.getByRole('region', { name: '高清图片缩放和拖动查看区域' });
    await expect(stage.locator('img')).toHaveJSProperty('complete', true);
    const zoom = dialog.getByLabel('图片缩放比例');
    await expect(zoom).toHaveText('100%');
    await stage.hover();
    await page.mouse.wheel(0, -150);
    await expect(zoom).not.toHaveText('100%');
    await expectNoAxeViolations(page);
    await page.keyboard.press('Escape');
    await expect(dialog.getByRole('button', { name: '放大查看花色' })).toBeFocused();

    // Saving needs an account: sign up and come back to the same pattern and query.
    await dialog.getByRole('button', { name: '收藏' }).click();
    const phone = newPhone();
    await register(page, phone);
    const back = page.getByRole('dialog', { name: /烟熏木纹/ });
    await expect(back).toBeVisible();
    await expect(search).toHaveValue('TV-MF-101');

    await back.getByRole('button', { name: '收藏' }).click();
    await expect(back.getByRole('status')).toHaveText('已收藏');
    await back.getByRole('button', { name: '加入购物车' }).click();
    await expect(back.getByRole('status')).toHaveText('已加入购物车');
    await expect(page.getByRole('tab', { name: /^购物车/ })).toHaveText('购物车（1）');
    await back.getByRole('button', { name: '咨询客服' }).click();
    await expect(back.getByRole('status')).toHaveText('已发给客服，请在「客服」页看回复');

    const api = await customerApi(phone);
    const { items: conversations } = await api<{ items: { id: string }[] }>(
      '/conversations?limit=1&status=all',
    );
    const { item: conversation } = await api<{ item: { messages: Message[] } }>(
      `/conversations/${conversations[0].id}/messages?limit=50`,
    );
    const messages = conversation.messages;
    expect(messages.some((message) => message.text?.includes('我想了解「烟熏木纹」'))).toBe(true);
    const { items: favorites } = await api<{ items: unknown[] }>('/me/favorites?limit=50');
    expect(favorites).toHaveLength(1);

    // An original is saved only once verified: its bytes are those of the record.
    const { items } = await api<{ items: { id: string; originals: Original[] }[] }>(
      '/catalog/library?search=TV-MF-101',
    );
    const [original] = items[0].originals;
    const downloading = page.waitForEvent('download');
    await back.getByRole('button', { name: '下载原文件' }).first().click();
    const download = await downloading;
    expect(download.suggestedFilename()).toBe(original.name);
    const saved = readFileSync(await download.path());
    expect(saved.byteLength).toBe(original.bytes);
    expect(createHash('sha256').update(saved).digest('hex')).toBe(original.sha256);
    await expect(back.getByRole('status')).toHaveText(/^源文件大小与 SHA256 核验通过/);

    // Staff hide the pattern: the next action finds it gone and the dialog stops acting.
    await coreApi.staff('hide-pattern', items[0].id);
    await back.getByRole('button', { name: '收藏' }).click();
    await expect(back.getByRole('status')).toHaveText('收藏失败');
    for (const name of ['收藏', '加入购物车', '咨询客服', '下载原文件']) {
      await expect(back.getByRole('button', { name }).first()).toBeDisabled();
    }
    await coreApi.staff('show-pattern', items[0].id);
  });

  test('the library, a detail and the viewer in English', async ({ page, site, coreApi }) => {
    void coreApi;
    await page.goto(site.origin);
    await page.getByRole('button', { name: 'EN' }).click();
    await page.getByRole('button', { name: 'Explore materials →' }).click();
    await expect(page.locator('.material-results strong')).toHaveText(/catalogue materials$/);
    await expectEnglishOnly(page);
    await page.getByRole('button', { name: 'Application spaces +' }).click();
    await expect(page.getByRole('group', { name: 'Space styles' })).toBeVisible();
    await expectEnglishOnly(page);
    for (const code of ['TV-MF-101', 'TV-ST-305']) {
      await page.getByPlaceholder('Search by code, name or series').fill(code);
      await expect(page.locator('.material-grid .material-tile')).toHaveCount(1);
      await page.locator('.material-grid .material-tile').click();
      const dialog = page.getByRole('dialog');
      await expect(dialog.getByRole('button', { name: 'Enlarge surface preview' })).toBeFocused();
      await expectEnglishOnly(page);
      for (const category of ['Spaces', 'Products', 'Texture']) {
        await dialog
          .getByRole('group', { name: 'Image categories' })
          .getByRole('button', { name: category })
          .click();
        await expectEnglishOnly(page);
      }
      await dialog.getByRole('button', { name: 'Enlarge surface preview' }).click();
      await expectEnglishOnly(page);
      await page.keyboard.press('Escape');
      await dialog.getByRole('button', { name: 'Close' }).click();
    }
  });
});

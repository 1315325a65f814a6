import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import {
  customerApi,
  expect,
  expectEnglishOnly,
  expectNoAxeViolations,
  newPhone,
  signUp,
  test,
} from './fixtures';

// The smallest files the server takes for what they say they are.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);
const pdf = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n');

interface Message {
  id: string;
  text: string;
}

type Api = Awaited<ReturnType<typeof customerApi>>;

// Every message of the customer's conversation, oldest first, read page by page.
async function allMessages(api: Api): Promise<Message[]> {
  const { items } = await api<{ items: { id: string }[] }>('/conversations?limit=1&status=all');
  const pages: Message[][] = [];
  let before: string | null = '';
  while (before !== null) {
    const query: string = before === '' ? '' : `&before=${encodeURIComponent(before)}`;
    const answer = await api<{
      item: { messages: Message[] };
      page: { beforeCursor: string | null };
    }>(`/conversations/${items[0].id}/messages?limit=50${query}`);
    pages.unshift(answer.item.messages);
    before = answer.page.beforeCursor;
  }
  return pages.flat();
}

async function sendText(page: Page, text: string) {
  await page.getByLabel('发给客服').fill(text);
  await page.keyboard.press('Enter');
}

test.describe('the service chat against the local core API', () => {
  test('talks with service: replies, unread count, attachments, files and a retry after an outage', async ({
    page,
    site,
    coreApi,
  }) => {
    const phone = await signUp(page, site.origin);
    await page.getByRole('tab', { name: /^客服/ }).click();
    const log = page.locator('.chat-log');
    await expect(
      page.getByText('还没有对话。在花色详情页点「咨询客服」，或直接在这里提问。'),
    ).toBeVisible();
    await expectNoAxeViolations(page);
    await sendText(page, '想要三款木纹样板。');
    await expect(log.locator('.chat-bubble.customer')).toContainText('想要三款木纹样板。');

    // A reply shows up by itself; elsewhere the tab counts it until the chat is opened.
    await coreApi.staff('reply', phone, '好的，今天寄出。');
    await expect(log.locator('.chat-bubble.staff')).toContainText('好的，今天寄出。', {
      timeout: 15_000,
    });
    await page.getByRole('tab', { name: /^购物车/ }).click();
    await coreApi.staff('reply', phone, '单号稍后发您。');
    const serviceTab = page.getByRole('tab', { name: /^客服/ });
    await expect(serviceTab).toHaveText('客服（1），1 条未读', { timeout: 15_000 });
    await serviceTab.click();
    await expect(log).toContainText('单号稍后发您。');
    await page.getByRole('tab', { name: /^购物车/ }).click();
    await expect(serviceTab).toHaveText('客服', { timeout: 15_000 });
    await serviceTab.click();

    // An image and a PDF, each with upload progress, each shown as a chip.
    const chooser = page.locator('.service-chat input[type="file"]');
    await chooser.setInputFiles({ name: 'plan.png', mimeType: 'image/png', buffer: png });
    await expect(page.getByRole('button', { name: '发送 plan.png' })).toBeVisible();
    await page.getByRole('button', { name: '发送 plan.png' }).click();
    await expect(log.locator('.chat-attachment.image img')).toBeVisible({ timeout: 15_000 });
    await chooser.setInputFiles({
      name: 'datasheet.pdf',
      mimeType: 'application/pdf',
      buffer: pdf,
    });
    await page.getByLabel('发给客服').fill('规格书见附件');
    await page.getByRole('button', { name: '发送 datasheet.pdf' }).click();
    await expect(log.getByRole('button', { name: /^datasheet\.pdf（1 KB）$/ })).toBeVisible({
      timeout: 15_000,
    });

    // A file from service, saved with its own bytes.
    const folder = mkdtempSync(join(tmpdir(), 'talvero-reply-'));
    writeFileSync(join(folder, 'quote.pdf'), pdf);
    try {
      await coreApi.staff('reply', phone, '报价单', '--file', join(folder, 'quote.pdf'));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    const chip = log.getByRole('button', { name: /^quote\.pdf/ });
    await expect(chip).toBeVisible({ timeout: 15_000 });
    const downloading = page.waitForEvent('download');
    await chip.click();
    const download = await downloading;
    expect(download.suggestedFilename()).toBe('quote.pdf');
    expect(readFileSync(await download.path())).toEqual(pdf);
    await expectNoAxeViolations(page);

    // With the server away the message is kept; its retry is stored exactly once.
    await coreApi.pause();
    await sendText(page, '服务器不在时写的消息');
    await expect(page.getByText(/（原文已保留，可点「重试发送」。）$/)).toBeVisible({
      timeout: 15_000,
    });
    await coreApi.resume();
    await page.getByRole('button', { name: '重试发送' }).click();
    await expect(log).toContainText('服务器不在时写的消息', { timeout: 15_000 });
    await expect(page.getByRole('button', { name: '重试发送' })).toBeHidden();
    const api = await customerApi(phone);
    const stored = (await allMessages(api)).filter((m) => m.text === '服务器不在时写的消息');
    expect(stored).toHaveLength(1);
  });

  test('a long conversation opens at its newest message and pages back without gaps', async ({
    page,
    site,
    coreApi,
  }) => {
    const phone = newPhone();
    await coreApi.staff('demo', phone, '--pin', '2468');
    await page.goto(site.origin);
    await page.getByRole('button', { name: '登录 / 注册' }).click();
    await page.getByLabel('手机号').fill(phone);
    await page.getByLabel(/账号口令/).fill('2468');
    await page.getByRole('button', { name: '仅登录' }).click();
    await page.getByRole('tab', { name: /^客服/ }).click();

    const api = await customerApi(phone);
    const expected = (await allMessages(api)).map((m) => m.id);
    expect(expected.length).toBeGreaterThanOrEqual(250);
    const bubbles = page.locator('.chat-log .chat-bubble');
    await expect(bubbles.last()).toHaveAttribute('data-message-id', expected.at(-1)!);
    const earlier = page.getByRole('button', { name: /^加载更早消息/ });
    while (await earlier.isVisible()) {
      const drawn = await bubbles.count();
      await earlier.click();
      await expect
        .poll(async () => (await bubbles.count()) > drawn || !(await earlier.isVisible()))
        .toBe(true);
    }
    const shown = await bubbles.evaluateAll((nodes) =>
      nodes.map((node) => node.getAttribute('data-message-id')),
    );
    expect(shown).toEqual(expected);

    await page.getByRole('button', { name: 'EN' }).click();
    await expectEnglishOnly(page);
  });
});

import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import type { Locator, Page } from '@playwright/test';
import { coreApiBase } from '../support/coreApi';
import { expect, expectEnglishOnly, expectNoAxeViolations, test } from './fixtures';

const run = promisify(execFile);
// Made in the worker, not at import: the runner also loads this file to list its tests.
let folder = '';

interface Pattern {
  id: string;
  code: string;
  name: { zh: string };
}

async function patterns(): Promise<Pattern[]> {
  const answer = await fetch(`${coreApiBase}/catalog/library?`);
  return ((await answer.json()) as { items: Pattern[] }).items;
}

async function picture(pattern: Pattern): Promise<string> {
  const path = join(folder, `${pattern.id}.jpg`);
  const answer = await fetch(`${coreApiBase}/catalog/materials/${pattern.id}/assets/hd/0`);
  writeFileSync(path, Buffer.from(await answer.arrayBuffer()));
  return path;
}

// A phone photo of a sheet: turned, seen at an angle, a little darker, as a JPEG.
async function photoOf(source: string, name: string): Promise<string> {
  const out = join(folder, name);
  await run('convert', [
    source,
    '-resize',
    '900x900',
    '-rotate',
    '8',
    '-distort',
    'Perspective',
    '0,0 40,30  %w,0 %[fx:w-10],0  0,%h 0,%h  %w,%h %w,%[fx:h-40]',
    '-modulate',
    '92,95',
    '-quality',
    '88',
    out,
  ]);
  return out;
}

// Two different panels on a wall of another colour.
async function twoPanels(left: string, right: string): Promise<string> {
  const out = join(folder, 'two-panels.jpg');
  await run('convert', [
    '-size',
    '1600x1000',
    'xc:#d9d4cc',
    '(',
    left,
    '-resize',
    '560x760!',
    ')',
    '-geometry',
    '+160+120',
    '-composite',
    '(',
    right,
    '-resize',
    '560x760!',
    ')',
    '-geometry',
    '+880+120',
    '-composite',
    '-quality',
    '90',
    out,
  ]);
  return out;
}

// A fresh local core API indexes its catalogue in the background after it starts.
async function indexReady(): Promise<void> {
  await expect
    .poll(
      async () =>
        (
          (await (await fetch(`${coreApiBase}/recognition/status`)).json()) as {
            available: boolean;
          }
        ).available,
      { timeout: 30_000 },
    )
    .toBe(true);
}

async function openSearch(page: Page, origin: string) {
  await indexReady();
  await page.goto(origin);
  await page.getByRole('button', { name: '进入花色库 →' }).click();
  await page.getByRole('button', { name: '拍照或选图找花色' }).click();
  const dialog = page.getByRole('dialog', { name: '智能花色搜索' });
  await expect(dialog.getByText(/^本地测试识别已就绪/)).toBeVisible({ timeout: 30_000 });
  return dialog;
}

async function choose(page: Page, path: string, shown = '所选待识别图片') {
  await page.locator('.recognition input[type="file"]').setInputFiles(path);
  await expect(page.getByRole('img', { name: shown })).toBeVisible();
}

// Moves the focus with Tab alone until it reaches `target`.
async function tabTo(page: Page, target: Locator) {
  for (let step = 0; step < 60; step++) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error('not reachable by Tab');
}

// A guest opens one wood by keyboard and asks for patterns like it: every one is a wood, none
// is the wood itself or its record in another series (the same picture).
async function similarWoods(page: Page, zh: boolean) {
  const [library, searchField, similar, back] = zh
    ? ['进入花色库 →', '输入花色编码、名称或系列', '相似花色', '返回上一个花色']
    : [
        'Explore materials →',
        'Search by code, name or series',
        'Similar patterns',
        'Back to the previous pattern',
      ];
  await page.getByRole('button', { name: library }).click();
  await page.getByPlaceholder(searchField).fill('TV-MF-101');
  const tile = page.locator('.material-grid .material-tile');
  await expect(tile).toHaveCount(1);
  await tile.focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog');
  // The first row of the properties is the code.
  const code = dialog.locator('.property-row dd').first();
  await expect(code).toHaveText('TV-MF-101');
  await tabTo(page, dialog.getByRole('button', { name: similar, exact: true }));
  await page.keyboard.press('Enter');
  const found = dialog.getByRole('list', { name: similar }).getByRole('button');
  await expect(found.first()).toBeVisible({ timeout: 30_000 });
  const codes = (await found.allTextContents()).map((text) => /TV-[A-Z]+-\d+/.exec(text)?.[0]);
  expect(codes.length).toBeGreaterThan(0);
  expect(codes.length).toBeLessThanOrEqual(5);
  for (const code of codes) {
    expect(code).toMatch(/^TV-M[FH]-/);
    expect(['TV-MF-101', 'TV-MH-201']).not.toContain(code);
  }
  if (!zh) await expectEnglishOnly(page);
  await expectNoAxeViolations(page);

  await tabTo(page, found.first());
  await page.keyboard.press('Enter');
  await expect(code).toHaveText(codes[0] ?? '');
  await expect(dialog.getByRole('button', { name: back })).toBeVisible();
  if (!zh) await expectEnglishOnly(page);
  await page.keyboard.press('Escape');
  await expect(code).toHaveText('TV-MF-101');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
}

test.describe('visual search against the local core API', () => {
  test.beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'talvero-photos-'));
  });
  test.afterAll(() => rmSync(folder, { recursive: true, force: true }));

  test('finds a pattern from its photo, regions in a scene, frames, and no match for a stranger', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    const all = await patterns();
    const [target, other] = [all[0], all.find((p) => p.code.startsWith('TV-ST')) ?? all[5]];
    const dialog = await openSearch(page, site.origin);
    await expectNoAxeViolations(page);

    // Whole photo: the pattern comes first, and its detail opens through the library.
    await choose(page, await photoOf(await picture(target), 'target.jpg'));
    await dialog.getByRole('button', { name: '整张检索' }).click();
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    const firstCard = dialog.locator('.recognition-candidate').first();
    await expect(firstCard).toContainText(target.code, { timeout: 30_000 });
    await expect(firstCard.locator('img')).toHaveJSProperty('complete', true);
    await expectNoAxeViolations(page);

    // Auto regions on a scene of two panels find both.
    await choose(page, await twoPanels(await picture(target), await picture(other)));
    await dialog.getByRole('button', { name: '自动分区' }).click();
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    await expect(dialog.getByRole('heading', { name: '相近候选' })).toBeVisible({
      timeout: 30_000,
    });
    const found = await dialog
      .locator('.recognition-region')
      .evaluateAll((regions) =>
        regions.map((region) => region.querySelector('.recognition-candidate strong')?.textContent),
      );
    expect(found).toEqual(expect.arrayContaining([target.code, other.code]));

    // Two drawn frames are searched as two regions.
    await dialog.getByRole('button', { name: '手动框选' }).click();
    const photo = dialog.locator('.recognition-photo');
    const box = (await photo.boundingBox())!;
    for (const [from, to] of [
      [0.12, 0.4],
      [0.57, 0.85],
    ]) {
      await page.mouse.move(box.x + box.width * from, box.y + box.height * 0.2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width * to, box.y + box.height * 0.8, { steps: 5 });
      await page.mouse.up();
    }
    await expect(dialog.getByText(/已选 2\/\d 区/)).toBeVisible();
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    await expect(dialog.locator('.recognition-region')).toHaveCount(2, { timeout: 30_000 });
    await expect(dialog.locator('.recognition-region').nth(0)).toContainText(target.code);
    await expect(dialog.locator('.recognition-region').nth(1)).toContainText(other.code);

    // A photo of nothing in the catalogue gets no confident candidate: at most patterns that
    // are only plausibly similar, each under the match line of 50.
    const stranger = join(folder, 'stranger.jpg');
    await run('convert', ['-size', '900x700', 'plasma:red-blue', '-blur', '0x2', stranger]);
    await choose(page, stranger);
    await dialog.getByRole('button', { name: '整张检索' }).click();
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    await expect(dialog.getByRole('heading', { name: '区域 1' })).toBeVisible({ timeout: 30_000 });
    const scores = await dialog
      .locator('.recognition-candidate')
      .evaluateAll((cards) =>
        cards.map((card) => Number(/相似度 ([\d.]+)/.exec(card.textContent ?? '')?.[1])),
      );
    for (const score of scores) expect(score).toBeLessThan(50);

    // Cancelled during the upload: the photo stays and no failure follows.
    await page.route('**/api/v1/recognition/search', async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 3_000));
      await route.continue().catch(() => undefined);
    });
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    await dialog.getByRole('button', { name: '取消识别' }).click();
    await expect(dialog.getByText('本次识别已取消，图片保留，可重试。')).toBeVisible();
    await expect(page.getByRole('img', { name: '所选待识别图片' })).toBeVisible();
    await page.waitForTimeout(3_500);
    await expect(dialog.getByRole('alert')).toHaveCount(0);
    await page.unroute('**/api/v1/recognition/search');

    // A found pattern's detail opens through the library.
    await choose(page, join(folder, 'target.jpg'));
    await dialog.getByRole('button', { name: '同意上传并识别' }).click();
    await dialog.getByRole('button', { name: '查看花色详情' }).first().click({ timeout: 30_000 });
    await expect(page.getByRole('dialog', { name: new RegExp(target.name.zh) })).toBeVisible();
  });

  test('patterns like a wood are woods, found from its detail by keyboard in both languages', async ({
    page,
    site,
    coreApi,
  }) => {
    void coreApi;
    await indexReady();
    await page.goto(site.origin);
    await similarWoods(page, true);
    await page.goto(site.origin);
    await page.getByRole('button', { name: 'EN' }).click();
    await similarWoods(page, false);
  });

  test('the dialog in English', async ({ page, site, coreApi }) => {
    void coreApi;
    const [target] = await patterns();
    await indexReady();
    await page.goto(site.origin);
    await page.getByRole('button', { name: 'EN' }).click();
    await page.getByRole('button', { name: 'Explore materials →' }).click();
    await page.getByRole('button', { name: 'Find a surface by camera or photo' }).click();
    const dialog = page.getByRole('dialog', { name: 'Visual material search' });
    await expect(dialog.getByText(/^Local recognition ready/)).toBeVisible({ timeout: 30_000 });
    await expectEnglishOnly(page);
    await choose(
      page,
      await photoOf(await picture(target), 'english.jpg'),
      'Selected search image',
    );
    await dialog.getByRole('button', { name: 'Select regions' }).click();
    await dialog.getByText('Select by percentage coordinates (keyboard)').click();
    await dialog.getByRole('button', { name: 'Add region' }).click();
    await expectEnglishOnly(page);
    await dialog.getByRole('button', { name: 'Agree, upload and search' }).click();
    await expect(dialog.getByRole('heading', { name: 'Similar candidates' })).toBeVisible({
      timeout: 30_000,
    });
    await expectEnglishOnly(page);
    await expectNoAxeViolations(page);
  });
});

import type { Page } from '@playwright/test';
import { coreApiBase, startCoreApi } from '../support/coreApi';
import { expect, expectEnglishOnly, expectNoAxeViolations, test } from './fixtures';

// In the page: the app scrolls itself on wide windows and leaves it to the window on narrow ones.
function scrollView(page: Page, to: 'end' | 'middle' | 'top'): Promise<void> {
  return page.evaluate((where) => {
    const app = document.querySelector('.customer-app') as HTMLElement;
    const scroller = getComputedStyle(app).overflowY === 'auto' ? app : document.documentElement;
    const end = scroller.scrollHeight;
    scroller.scrollTo({ top: where === 'end' ? end : where === 'middle' ? end / 2 : 0 });
  }, to);
}

// The place in the list of the tile that crosses the view's top, and of the first tile that is
// whole in the view.
function placesInView(page: Page): Promise<{ top: number; whole: number }> {
  return page.evaluate(() => {
    const cells = [...document.querySelectorAll('.material-grid > [role="listitem"]')];
    const place = (cell: Element | undefined) => Number(cell?.getAttribute('aria-posinset'));
    return {
      top: place(cells.find((cell) => cell.getBoundingClientRect().bottom > 0)),
      whole: place(cells.find((cell) => cell.getBoundingClientRect().top >= 0)),
    };
  });
}

const focusedPlace = (page: Page) =>
  page.evaluate(() =>
    Number(document.activeElement?.closest('[aria-posinset]')?.getAttribute('aria-posinset')),
  );
const columns = (page: Page) =>
  page.evaluate(
    () =>
      getComputedStyle(
        document.querySelector('.material-grid') as HTMLElement,
      ).gridTemplateColumns.split(' ').length,
  );

interface Listed {
  items: { name: { zh: string } }[];
}

test('the library at catalogue scale: searched, scrolled, opened and walked by keyboard', async ({
  page,
  site,
  coreApi,
}) => {
  // A server of its own, grown before it starts; the other flows keep the demo catalogue.
  await coreApi.pause();
  const grown = await startCoreApi(['grow-catalog', '5000']);
  try {
    const { items } = (await (await fetch(`${coreApiBase}/catalog/library`)).json()) as Listed;
    const total = items.length;
    expect(total).toBeGreaterThan(5000);
    await page.goto(site.origin);
    await page.getByRole('button', { name: '进入花色库 →' }).click();
    const count = page.locator('.material-results strong');
    const cells = page.locator('.material-grid > [role="listitem"]');
    const cell = (place: number) => page.locator(`.material-grid > [aria-posinset="${place}"]`);
    const name = (place: number) => cell(place).locator('.material-tile-name');
    await expect(count).toHaveText(`${total} 条目录花色`);
    await expect(cells.first()).toHaveAttribute('aria-setsize', String(total));
    await expect(name(1)).toHaveText(items[0].name.zh);
    expect(await cells.count()).toBeLessThan(100);
    await expectNoAxeViolations(page);

    // A search narrows and its clearing brings every pattern back, in the server's order.
    const search = page.getByPlaceholder('输入花色编码、名称或系列');
    await search.fill('TV-GC-0000');
    await expect(count).toHaveText('55 条目录花色');
    await expect(cells.first()).toHaveAttribute('aria-setsize', '55');
    await page.getByRole('button', { name: '清除筛选' }).click();
    await expect(count).toHaveText(`${total} 条目录花色`);
    await expect(cells.first()).toHaveAttribute('aria-setsize', String(total));

    // To the end and back.
    await scrollView(page, 'end');
    await expect(cells.last()).toHaveAttribute('aria-posinset', String(total));
    await expect(name(total)).toHaveText(items[total - 1].name.zh);
    await expect(name(total)).toBeInViewport();
    expect(await cells.count()).toBeLessThan(100);
    await scrollView(page, 'top');
    await expect(name(1)).toBeInViewport();

    // In the middle the place is kept by pattern: across a search, a detail opened and closed,
    // and a narrower window with fewer columns.
    await scrollView(page, 'middle');
    await expect.poll(async () => (await placesInView(page)).top).toBeGreaterThan(2000);
    const { top, whole } = await placesInView(page);
    await expect(name(whole)).toHaveText(items[whole - 1].name.zh);
    await search.fill('TV-GC-0000');
    await expect(count).toHaveText('55 条目录花色');
    await search.fill('');
    await expect(count).toHaveText(`${total} 条目录花色`);
    await expect.poll(async () => (await placesInView(page)).top).toBe(top);
    await cell(whole).locator('.material-tile').click();
    await expect(page.getByRole('dialog', { name: items[whole - 1].name.zh })).toBeVisible();
    await page.getByRole('dialog').getByRole('button', { name: '关闭' }).click();
    await expect(cell(whole).locator('.material-tile')).toBeFocused();
    expect((await placesInView(page)).top).toBe(top);
    for (const width of [700, 1360]) {
      await page.setViewportSize({ width, height: 900 });
      await expect(cell(top)).toBeInViewport();
      await expect.poll(() => columns(page)).toBe(width === 700 ? 2 : 5);
    }

    // Keyboard only: from the search field into the grid, then Tab and the arrows in order.
    await scrollView(page, 'top');
    await search.focus();
    for (let presses = 0; presses < 40 && (await focusedPlace(page)) !== 1; presses += 1) {
      await page.keyboard.press('Tab');
    }
    expect(await focusedPlace(page)).toBe(1);
    for (let place = 2; place <= 12; place += 1) {
      await page.keyboard.press('Tab');
      expect(await focusedPlace(page)).toBe(place);
    }
    const across = await columns(page);
    for (const [key, place] of [
      ['ArrowDown', 12 + across],
      ['ArrowRight', 13 + across],
      ['ArrowUp', 13],
      ['ArrowLeft', 12],
      ['Shift+Tab', 11],
    ] as const) {
      await page.keyboard.press(key);
      expect(await focusedPlace(page)).toBe(place);
    }
    for (let row = 1; row <= 30; row += 1) await page.keyboard.press('ArrowDown');
    const walked = 11 + 30 * across;
    expect(await focusedPlace(page)).toBe(walked);
    await expect(cell(walked)).toBeInViewport();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('dialog', { name: items[walked - 1].name.zh })).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(cell(walked).locator('.material-tile')).toBeFocused();

    // The view dragged far away keeps the focused tile; Tab goes on from it.
    await scrollView(page, 'end');
    await expect(cells.last()).toHaveAttribute('aria-posinset', String(total));
    await expect(cell(walked).locator('.material-tile')).toBeFocused();
    await page.keyboard.press('Tab');
    expect(await focusedPlace(page)).toBe(walked + 1);
    await expect(cell(walked + 1)).toBeInViewport();
    await expectNoAxeViolations(page);

    await page.getByRole('button', { name: 'EN' }).click();
    await expect(count).toHaveText(`${total} catalogue materials`);
    await expectEnglishOnly(page);
  } finally {
    await grown.stop();
    await coreApi.resume();
  }
});

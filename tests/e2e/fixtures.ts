// Browser tests: Chromium on the built interface, served from a loopback origin, talking to a
// fresh local core API.
import AxeBuilder from '@axe-core/playwright';
import { test as base, expect, type Page } from '@playwright/test';
import { startCoreApi, type CoreApi } from '../support/coreApi';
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

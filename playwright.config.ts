import { defineConfig } from '@playwright/test';
import { chromiumFlags, chromiumPath } from './tools/chromium.mjs';

// Host tests drive the real window through WebKitWebDriver under Xvfb; browser tests drive
// Debian's Chromium against the built interface and the local core API.
export default defineConfig({
  outputDir: 'test-results',
  fullyParallel: false,
  workers: 1, // two cores: one window or browser at a time is faster and steadier
  retries: 0,
  forbidOnly: true,
  // The flows are long walks through several views, and a loaded machine doubles them.
  timeout: 180_000,
  reporter: [['list']],
  projects: [
    { name: 'host', testDir: 'tests/host', testMatch: '**/*.e2e.ts' },
    {
      name: 'browser',
      testDir: 'tests/e2e',
      testMatch: '**/*.e2e.ts',
      use: {
        browserName: 'chromium',
        headless: true,
        viewport: { width: 1360, height: 900 },
        screenshot: 'only-on-failure',
        trace: 'retain-on-failure',
        launchOptions: { executablePath: chromiumPath, args: [...chromiumFlags] },
      },
    },
  ],
});

import { defineConfig } from '@playwright/test';

// Host tests drive the real window through WebKitWebDriver under Xvfb; browser tests drive
// Debian's Chromium against the built interface and the local core API.
export default defineConfig({
  outputDir: 'test-results',
  fullyParallel: false,
  workers: 1, // two cores: one window or browser at a time is faster and steadier
  retries: 0,
  forbidOnly: true,
  timeout: 60_000,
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
        launchOptions: {
          executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
          args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
          ],
        },
      },
    },
  ],
});

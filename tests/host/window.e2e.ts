import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitUntil } from '../support/processes';
import {
  expect,
  hostEnvironment,
  hostWindows,
  nativeTitle,
  onlyHostWindow,
  releaseBinary,
  requestClose,
  test,
  windowProperty,
} from './harness';

test.describe('the host window', () => {
  test('opens "main" with its titles, size limits and the interface', async ({ openHost }) => {
    const host = await openHost();
    expect(await host.url()).toBe('talvero://localhost/index.html');
    await host.waitFor<string>('return document.title', (t) => t.startsWith('TALVERO'));
    const page = await host.execute<{
      size: number[];
      secure: boolean;
      bridge: boolean;
      styled: boolean;
    }>(
      `return { size: [innerWidth, innerHeight], secure: isSecureContext && !!crypto.subtle,
                bridge: Object.isFrozen(window.talvero) && typeof window.talvero.onCloseRequested === 'function',
                styled: document.styleSheets.length === 1 && document.styleSheets[0].cssRules.length > 0 }`,
    );
    expect(page).toEqual({ size: [1360, 900], secure: true, bridge: true, styled: true });

    const window = await onlyHostWindow();
    expect(await windowProperty(window, '_NET_WM_NAME')).toContain(`"${nativeTitle}"`);
    expect(await windowProperty(window, 'WM_NORMAL_HINTS')).toContain(
      'program specified minimum size: 960 by 640',
    );
    await host.setWindowRect(500, 400);
    expect(await host.execute('return [innerWidth, innerHeight]')).toEqual([960, 640]);
    await host.setWindowRect(1600, 1000);
    expect(await host.execute('return [innerWidth, innerHeight]')).toEqual([1600, 1000]);
  });

  test('answers a deep link with the index document', async ({ openHost }) => {
    const host = await openHost();
    await host.navigate('talvero://localhost/settings/deep/link');
    expect(await host.execute('return document.documentElement.lang')).toBe('zh-CN');
    await host.waitFor<number>(
      'return document.getElementById("root").childElementCount',
      (n) => n > 0,
    );
    expect(await host.execute('return !!window.talvero')).toBe(true);
  });

  test('enforces the content security policy', async ({ openHost }) => {
    const host = await openHost();
    const outcome = await host.executeAsync<{
      third: string;
      local: string;
      blocked: string[];
      evalRefused: boolean;
    }>(`
      const blocked = [];
      document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.blockedURI));
      const third = await fetch('http://203.0.113.7:9/x').then(() => 'answered', () => 'refused');
      const local = await fetch('http://127.0.0.1:4000/api/v1/health').then(() => 'answered', () => 'unanswered');
      let evalRefused = false;
      try { eval('1'); } catch { evalRefused = true; }
      await new Promise((r) => setTimeout(r, 200));
      return { third, local, blocked, evalRefused };
    `);
    expect(outcome.third).toBe('refused');
    expect(outcome.blocked).toContain('http://203.0.113.7:9/x');
    expect(outcome.blocked.some((uri) => uri.startsWith('http://127.0.0.1:4000'))).toBe(false);
    expect(outcome.evalRefused).toBe(true);
  });

  test('closes at once without a close subscriber', async ({ openHost }) => {
    await openHost();
    await requestClose(await onlyHostWindow());
    await waitUntil(async () => (await hostWindows()).length === 0, 'the window to close');
  });

  test('stays open while the page prevents closing, and closes once unsubscribed', async ({
    openHost,
  }) => {
    const host = await openHost();
    await host.executeAsync(`
      window.asked = 0;
      window.stopListening = await window.talvero.onCloseRequested((event) => {
        window.asked += 1;
        event.preventDefault();
      });
    `);
    const window = await onlyHostWindow();
    await requestClose(window);
    await host.waitFor<number>('return window.asked', (n) => n === 1);
    await new Promise((r) => setTimeout(r, 500));
    expect(await hostWindows()).toEqual([window]);

    await host.executeAsync('await window.stopListening();');
    await requestClose(window);
    await waitUntil(async () => (await hostWindows()).length === 0, 'the window to close');
  });

  test('closes anyway when the page never answers', async ({ openHost }) => {
    const host = await openHost();
    await host.executeAsync(`
      await window.talvero.onCloseRequested(() => new Promise(() => {}));
    `);
    await requestClose(await onlyHostWindow());
    await new Promise((r) => setTimeout(r, 1000));
    expect((await hostWindows()).length).toBe(1);
    await waitUntil(async () => (await hostWindows()).length === 0, 'the window to close', 6_000);
  });

  test('keeps web storage across restarts', async ({ openHost }) => {
    const first = await openHost();
    await first.execute('localStorage.setItem("talvero.lang", "en")');
    await first.end();
    await waitUntil(async () => (await hostWindows()).length === 0, 'the first window to close');
    const second = await openHost();
    expect(await second.execute('return localStorage.getItem("talvero.lang")')).toBe('en');
  });

  test('saves downloads into Downloads without overwriting or escaping', async ({
    openHost,
    home,
  }) => {
    const host = await openHost();
    const downloads = join(home, 'Downloads');
    const save = (name: string, text: string) =>
      host.execute(
        `const link = document.createElement('a');
         link.href = URL.createObjectURL(new Blob([arguments[1]]));
         link.download = arguments[0];
         document.body.append(link);
         link.click();
         link.remove();`,
        name,
        text,
      );
    await save('../../escape.txt', 'first');
    await waitUntil(() => existsSync(join(downloads, 'escape.txt')), 'the first download');
    await save('escape.txt', 'second');
    await waitUntil(() => existsSync(join(downloads, 'escape (1).txt')), 'the second one');
    expect(readFileSync(join(downloads, 'escape.txt'), 'utf8')).toBe('first');
    expect(readFileSync(join(downloads, 'escape (1).txt'), 'utf8')).toBe('second');
    expect(readdirSync(home).sort()).toEqual(['Downloads', 'cache', 'data']);
  });
});

test('without a display the host explains itself and opens no window', ({ home }) => {
  const env = hostEnvironment(home);
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(releaseBinary, [], { env, encoding: 'utf8', timeout: 10_000 });
  expect(run.status).toBe(1);
  expect(run.stderr).toContain('no graphical display is available');
});

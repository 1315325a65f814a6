// Fixtures of the host tests: a private home folder, WebKitWebDriver, and the window's X11 side.
import { test as base } from '@playwright/test';
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Background, buildDir, freePort, waitUntil } from '../support/processes';
import { WebDriverSession } from './webdriver';

const run = promisify(execFile);

export const hostBinary = join(buildDir, 'talvero-public-automation');
export const releaseBinary = join(buildDir, 'talvero-public');
export const nativeTitle = 'TALVERO 岚朔 · 客户端';

export interface HostFixtures {
  home: string;
  hostEnv: NodeJS.ProcessEnv;
  openHost: () => Promise<WebDriverSession>;
}

export function hostEnvironment(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    NO_AT_BRIDGE: '1',
    // Exiting web processes may still be writing Mesa's shader cache while the folder goes.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
}

export const test = base.extend<HostFixtures>({
  // eslint-disable-next-line no-empty-pattern
  home: async ({}, use) => {
    const home = mkdtempSync(join(tmpdir(), 'talvero-host-'));
    await use(home);
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  },
  // Every window gets a session bus of its own, so that nothing reaches the desktop of whoever
  // runs the tests and the tests can stand in for the desktop's services.
  hostEnv: async ({ home }, use) => {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const address = await new Promise<string>((resolve, reject) => {
      bus.stdout.once('data', (chunk: Buffer) => resolve(chunk.toString().trim()));
      bus.once('error', reject);
    });
    await use({ ...hostEnvironment(home), DBUS_SESSION_BUS_ADDRESS: address });
    bus.kill();
  },
  openHost: async ({ hostEnv }, use) => {
    const port = await freePort();
    const driver = Background.start('WebKitWebDriver', [`--port=${port}`], hostEnv);
    const url = `http://127.0.0.1:${port}`;
    await waitUntil(async () => (await fetch(`${url}/status`)).ok, 'WebKitWebDriver');
    const sessions: WebDriverSession[] = [];
    await use(async () => {
      const session = await WebDriverSession.start(url, hostBinary);
      sessions.push(session);
      return session;
    });
    for (const session of sessions) await session.end();
    await driver.stop();
    // A window left behind would confuse the next test: make sure none outlives its test.
    try {
      await waitUntil(async () => (await hostWindows()).length === 0, 'the host to exit', 5_000);
    } catch (error) {
      await run('pkill', ['-f', hostBinary]).catch(() => undefined);
      throw error;
    }
  },
});

export { expect } from '@playwright/test';

// X11 window ids of visible windows with the host's native title.
export async function hostWindows(): Promise<string[]> {
  try {
    const { stdout } = await run('xdotool', [
      'search',
      '--onlyvisible',
      '--name',
      `^${nativeTitle}$`,
    ]);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function onlyHostWindow(): Promise<string> {
  let windows: string[] = [];
  await waitUntil(async () => (windows = await hostWindows()).length === 1, 'one host window');
  return windows[0];
}

// Presses the window's close button, as a window manager would.
export async function requestClose(window: string): Promise<void> {
  await run(join(buildDir, 'test-tools', 'x11-close'), [window]);
}

// Drags a file from another program onto the host window, by default onto its middle; the
// pointer rests on the target for a few moves, so that the page sees it hover before the drop.
export async function dropFileOnHost(file: string, [x, y]: [number, number] = [680, 450]) {
  const source = Background.start(join(buildDir, 'test-tools', 'x11-drag-source'), [file]);
  try {
    await waitUntil(async () => {
      try {
        await run('xdotool', ['search', '--onlyvisible', '--name', '^x11-drag-source$']);
        return true;
      } catch {
        return false;
      }
    }, 'the drag source');
    const pointer = (...args: string[]) => run('xdotool', args);
    await pointer('mousemove', '1500', '200');
    await pointer('mousedown', '1');
    // A drag starts only after the pointer has moved a few steps.
    const steps: [number, number][] = [
      [1480, 210],
      [1400, 250],
      [1200, 300],
      [(1200 + x) / 2, (300 + y) / 2],
      [x + 6, y + 4],
      [x + 2, y + 1],
      [x, y],
    ];
    for (const [px, py] of steps) {
      await pointer('mousemove', String(Math.round(px)), String(Math.round(py)));
      await new Promise((r) => setTimeout(r, 150));
    }
    // The page answers the drag's position through the web process: released before that
    // answer arrives, the drop is refused. A busy window can take longer than the steps.
    for (let wiggle = 0; !source.log.includes('accepted') && wiggle < 50; ++wiggle) {
      await pointer('mousemove', String(x + (wiggle % 2)), String(y));
      await new Promise((r) => setTimeout(r, 200));
    }
    await pointer('mouseup', '1');
    if (!source.log.includes('accepted'))
      throw new Error(`the window did not take the drag at ${x}, ${y} within 10 s`);
  } finally {
    await new Promise((r) => setTimeout(r, 500));
    await source.stop();
  }
}

export async function windowProperty(window: string, property: string): Promise<string> {
  const { stdout } = await run('xprop', ['-id', window, property]);
  return stdout;
}

// Takes the keyboard focus away from the host window, as switching to another program would.
export async function unfocusHost(): Promise<void> {
  await run(join(buildDir, 'test-tools', 'x11-unfocus'), []);
}

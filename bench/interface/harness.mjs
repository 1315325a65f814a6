// What the interface benchmarks share: the local core API on a free port with its own data, the
// interface built for it and served from loopback, and Debian's Chromium.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { chromiumFlags, chromiumPath } from '../../tools/chromium.mjs';

const run = promisify(execFile);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
export const ms = (value) => `${value.toFixed(1)} ms`;
export const ratio = (value, floor) => `${(value / floor).toFixed(2)} x`;

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

// A fresh data directory; `staff` works on it before and while the server runs.
export async function startCoreApi(buildDir) {
  const binary = path.resolve(buildDir, 'talvero-core-dev');
  const dataDir = mkdtempSync(path.join(tmpdir(), 'talvero-bench-core-'));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}/api/v1`;
  const server = spawn(binary, ['serve', '--port', String(port), '--data-dir', dataDir], {
    stdio: 'ignore',
  });
  for (let i = 0; ; i += 1) {
    const up = await fetch(`${base}/health`).then(
      (r) => r.ok,
      () => false,
    );
    if (up) break;
    if (i > 400) throw new Error('the local core API did not start');
    await new Promise((done) => setTimeout(done, 50));
  }
  return {
    base,
    dataDir,
    pid: server.pid,
    staff: async (...args) =>
      (await run(binary, ['staff', '--data-dir', dataDir, ...args], { maxBuffer: 1 << 26 })).stdout,
    async call(route, { token, method = 'GET', body } = {}) {
      const response = await fetch(base + route, {
        method,
        headers: {
          ...(token ? { authorization: `Bearer ${token}` } : {}),
          ...(body ? { 'content-type': 'application/json' } : {}),
        },
        body: body ? JSON.stringify(body) : undefined,
      });
      if (!response.ok) throw new Error(`${method} ${route}: ${response.status}`);
      return response.json();
    },
    async stop() {
      server.kill('SIGTERM');
      await new Promise((done) => (server.exitCode === null ? server.once('exit', done) : done()));
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// The interface as the public client builds it, in a temporary folder, with the given core API
// as its server: the client refuses a stored loopback address on another port than its default.
export async function buildInterface(coreBase) {
  const dir = mkdtempSync(path.join(tmpdir(), 'talvero-bench-dist-'));
  await run('npx', ['--no-install', 'vite', 'build', '--logLevel', 'warn', '--outDir', dir], {
    cwd: root,
    env: { ...process.env, TALVERO_DEFAULT_SERVER_BASE: coreBase, TALVERO_APP_ROLE: 'public' },
  });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

// Every unknown path answers the index document, as the host serves it.
export async function serveInterface(dist) {
  const server = createServer((request, response) => {
    const wanted = path.normalize(new URL(request.url ?? '/', 'http://x').pathname);
    const file = path.join(dist, wanted);
    const served = file.startsWith(dist + path.sep) && path.extname(file) ? file : 'index.html';
    let body;
    try {
      body = readFileSync(served === 'index.html' ? path.join(dist, served) : served);
    } catch {
      body = readFileSync(path.join(dist, 'index.html'));
    }
    response.writeHead(200, {
      'content-type': types[path.extname(served)] ?? 'application/octet-stream',
    });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}

// Headless Chromium with a desktop-sized window.
export async function openBrowser() {
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', ...chromiumFlags],
  });
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  return { browser, context, version: browser.version() };
}

// JS heap (after a full collection) and DOM nodes of a page.
export async function pageMemory(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  await cdp.detach();
  return { heapMiB: metric('JSHeapUsedSize') / 1048576, nodes: metric('Nodes') };
}

// In the page: resolves with performance.now() just after the first frame that shows `ready()`
// true was painted (a task queued from a frame's animation callback runs after its paint).
// DOM changes are watched as they happen; each frame is checked too, for states no mutation
// announces (a picture that finished decoding).
export function paintedWhen(page, readySource) {
  const painted = page.evaluate(
    (source) =>
      new Promise((done) => {
        const ready = new Function(`return (${source})`)();
        let seen = false;
        const painted = () => {
          if (seen) return;
          seen = true;
          watch.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now())));
        };
        const watch = new MutationObserver(() => ready() && painted());
        watch.observe(document.body, { childList: true, subtree: true, characterData: true });
        const everyFrame = () => (ready() ? painted() : seen || requestAnimationFrame(everyFrame));
        everyFrame();
      }),
    readySource,
  );
  // Awaited later; a failure before then (the page closed by an earlier error) is not a crash.
  painted.catch(() => undefined);
  return painted;
}

export { root };

// Start-up and memory of the host next to WebKitGTK's own MiniBrowser (the engine's floor) and
// Chromium in app mode (an Electron-like peer), all loading the same page under Xvfb, with
// where each one's start goes and each one's memory by process; plus the stripped binary size
// and the time to answer the largest asset.
// Usage: node bench/host/run.mjs BUILD_DIR   (DISPLAY must point at an X server)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { chromiumFlags, chromiumPath } from '../../tools/chromium.mjs';

const build = resolve(process.argv[2] ?? 'build');
const runs = Number(process.env.BENCH_RUNS ?? 10);
const dist = join(build, 'dist-bench');
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
};
function serveDist() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    const file = join(dist, path === '/' ? 'index.html' : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, {
        'content-type': types[extname(file)] ?? 'application/octet-stream',
      });
      response.end(body);
    } catch {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(readFileSync(join(dist, 'index.html')));
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Wall clock in milliseconds, as the page's marks and the host's are.
const now = () => performance.timeOrigin + performance.now();

// The beacon of the bench page reports its marks here (bench/host/beacon.js).
let onLoaded = () => {};
const beacon = createServer((request, response) => {
  response.writeHead(204, { 'access-control-allow-origin': '*' });
  response.end();
  const url = new URL(request.url, 'http://x');
  if (url.pathname !== '/__bench/loaded') return;
  const marks = Object.fromEntries([...url.searchParams].map(([key, value]) => [key, +value]));
  onLoaded({ ...marks, reported: now() });
});

// The host's start-up marks (src/platform/startup_trace.h): the first time of each step.
function hostMarks(stderr) {
  const marks = {};
  for (const [, step, us] of stderr.matchAll(/^talvero-startup (\S+) (\d+)$/gm)) {
    marks[step] ??= Number(us) / 1000;
  }
  return marks;
}

function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

// PSS in KiB by process name (helpers of the same name summed).
function pssByProcess(pids) {
  const byName = {};
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      byName[name] = (byName[name] ?? 0) + Number(rollup.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return byName;
}

async function stopTree(child) {
  for (const pid of descendants(child.pid).reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await new Promise((r) => setTimeout(r, 300));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Medians of each key over the runs' records.
function medians(records) {
  const keys = [...new Set(records.flatMap((record) => Object.keys(record)))];
  return Object.fromEntries(keys.map((key) => [key, median(records.map((r) => r[key] ?? 0))]));
}

async function measure(name, command, args, envFor) {
  const startups = [];
  const paints = [];
  const memories = [];
  const timelines = [];
  for (let run = 0; run < runs; run++) {
    const home = mkdtempSync(join(tmpdir(), 'talvero-bench-'));
    const env = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'd'),
      XDG_CACHE_HOME: join(home, 'c'),
      XDG_CONFIG_HOME: join(home, 'f'),
      NO_AT_BRIDGE: '1',
      ...envFor(home),
    };
    const loaded = new Promise((done, fail) => {
      onLoaded = done;
      setTimeout(() => fail(new Error(`${name}: no load event within 30 s`)), 30_000);
    });
    const started = now();
    const child = spawn(command, args(home), { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const marks = await loaded;
    startups.push(marks.load - started);
    paints.push(marks.painted - started);
    await new Promise((r) => setTimeout(r, 1500)); // let the page settle before weighing it
    const byProcess = pssByProcess(descendants(child.pid));
    memories.push(
      Object.fromEntries(Object.entries(byProcess).map(([key, kib]) => [key, kib / 1024])),
    );
    const timeline = { ...hostMarks(stderr), ...marks };
    timelines.push(
      Object.fromEntries(Object.entries(timeline).map(([key, at]) => [key, at - started])),
    );
    await stopTree(child);
    rmSync(home, { recursive: true, force: true });
  }
  const totals = memories.map((m) => Object.values(m).reduce((sum, mib) => sum + mib, 0));
  return {
    name,
    startupMs: median(startups),
    paintedMs: median(paints),
    pssMiB: median(totals),
    byProcess: medians(memories),
    timeline: medians(timelines),
  };
}

await new Promise((done, fail) => beacon.listen(4000, '127.0.0.1', done).on('error', fail));
const page = await serveDist();
const pageUrl = `http://127.0.0.1:${page.address().port}/`;

const results = [
  await measure(
    'TALVERO host',
    join(build, 'talvero-public-bench'),
    () => [],
    () => ({}),
  ),
  await measure(
    'MiniBrowser',
    miniBrowser,
    () => [pageUrl],
    () => ({}),
  ),
  await measure(
    'Chromium --app',
    chromiumPath,
    (home) => [
      `--app=${pageUrl}`,
      `--user-data-dir=${join(home, 'chromium')}`,
      ...chromiumFlags,
      '--window-size=1360,900',
    ],
    () => ({}),
  ),
];
beacon.close();
page.close();

const [host, floor, peer] = results;
const stripped = join(tmpdir(), 'talvero-public-stripped');
execFileSync('strip', ['-o', stripped, join(build, 'talvero-public')]);
const binaryMiB = statSync(stripped).size / 1048576;
rmSync(stripped);

const assetReport = JSON.parse(
  execFileSync(join(build, 'talvero-asset-bench'), ['--benchmark_format=json'], {
    encoding: 'utf8',
  }),
);
const time = (name) => assetReport.benchmarks.find((b) => b.name === name).real_time;
const answerUs = time('AnswerLargestAsset');
const copyUs = time('CopyLargestAssetFloor');

const fmt = (n, digits = 1) => n.toFixed(digits);
console.log(
  `| Browser | start-up to load event (median of ${runs}) | to the frame after it | PSS after load |`,
);
console.log('|---|---|---|---|');
for (const r of results) {
  console.log(
    `| ${r.name} | ${fmt(r.startupMs, 0)} ms | ${fmt(r.paintedMs, 0)} ms | ${fmt(r.pssMiB)} MiB |`,
  );
}
console.log();
console.log("Where the start goes: medians of ms from exec (host marks, then the page's own)");
for (const r of results) {
  const steps = Object.entries(r.timeline).sort(([, a], [, b]) => a - b);
  console.log(`- ${r.name}: ${steps.map(([step, ms]) => `${step} ${fmt(ms, 0)}`).join(', ')}`);
}
console.log();
console.log('PSS after load by process (MiB, medians; helpers of one name summed)');
for (const r of results) {
  const processes = Object.entries(r.byProcess)
    .filter(([, mib]) => mib >= 0.5)
    .sort(([, a], [, b]) => b - a);
  console.log(`- ${r.name}: ${processes.map(([key, mib]) => `${key} ${fmt(mib)}`).join(', ')}`);
}
console.log();
console.log(
  `start-up: host / MiniBrowser = ${fmt(host.startupMs / floor.startupMs, 2)} (target <= 1.2); host / Chromium = ${fmt(host.startupMs / peer.startupMs, 2)} (target <= 1.0); to the frame painted ${fmt(host.paintedMs / peer.paintedMs, 2)}`,
);
console.log(
  `memory:   host / MiniBrowser = ${fmt(host.pssMiB / floor.pssMiB, 2)}; host / Chromium = ${fmt(host.pssMiB / peer.pssMiB, 2)} (target <= 0.9)`,
);
console.log(`stripped binary with assets: ${fmt(binaryMiB, 2)} MiB (target < 3 MB)`);
console.log(
  `largest asset answered in ${fmt(answerUs, 0)} us; ${fmt(answerUs / copyUs, 1)} x a plain copy (${fmt(copyUs, 0)} us)`,
);

// make soak: the local core API under mixed traffic from many customers for a set time, killed
// with SIGKILL and started again at random moments, stopped once with SIGTERM, and then checked:
// every acknowledged write is there exactly once, no answer was a server error, memory and
// descriptors came back to where they were.
//   node tests/soak/soak.mjs [--minutes 30] [--clients 200] [--kills 10] [--build build]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { Customer, Tally, call, closeConnections } from './clients.mjs';
import { Ledger, check } from './ledger.mjs';
import { SoakServer } from './server.mjs';

const { values } = parseArgs({
  options: {
    minutes: { type: 'string', default: '30' },
    clients: { type: 'string', default: '200' },
    kills: { type: 'string', default: '10' },
    build: { type: 'string', default: 'build' },
    port: { type: 'string', default: '4310' },
    seed: { type: 'string', default: '1' },
  },
});
const minutes = Number(values.minutes);
const clients = Number(values.clients);
const kills = Number(values.kills);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (text) =>
  console.log(`[soak ${((Date.now() - began) / 1000).toFixed(0).padStart(5)} s] ${text}`);

// A small fixed-seed generator per customer: the same seed makes the same traffic.
function generator(seed) {
  let s = seed >>> 0 || 1;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0), s / 2 ** 32);
}
const random = generator(Number(values.seed) * 7919);

const dataDir = mkdtempSync(path.join(tmpdir(), 'talvero-soak-'));
const server = new SoakServer(
  path.resolve(values.build, 'talvero-core-dev'),
  Number(values.port),
  dataDir,
);
const ctx = {
  server,
  tally: new Tally(),
  ledger: new Ledger(),
  patterns: [],
  searches: [],
  victims: [],
};
const began = Date.now();

async function prepare() {
  log(`starting the server (data ${dataDir})`);
  await server.start();
  const library = await call(ctx, 'GET', '/catalog/library');
  ctx.patterns = library.json.items.map((i) => i.id);
  ctx.searches = ['木', 'TV', '大理石', '系列', 'zzz', library.json.items[3].code];
  const picture = await new Promise((done) =>
    fetch(
      `http://127.0.0.1:${server.port}/api/v1/catalog/materials/${ctx.patterns[0]}/assets/preview/0`,
    )
      .then((r) => r.arrayBuffer())
      .then((b) => done(Buffer.from(b).toString('base64'))),
  );
  ctx.photo = picture;
  const customers = Array.from({ length: clients }, (_, n) => new Customer(ctx, n));
  const victims = Array.from({ length: 5 }, (_, n) => new Customer(ctx, 100000 + n));
  for (let i = 0; i < customers.length + victims.length; i += 16)
    await Promise.all([...customers, ...victims].slice(i, i + 16).map((c) => c.signUp()));
  ctx.victims = victims.map((v) => v.phone);
  await pause(2000);
  return { customers, idleDescriptors: server.descriptors() };
}

// Kill moments spread over the run, none in its last four minutes (nor in the last fifth of a
// short run), so that the last server runs long enough to show whether its memory grows.
function killPlan(totalMs) {
  const quietTail = Math.min(4 * 60_000, totalMs / 5);
  const span = totalMs - quietTail - 30_000;
  const moments = Array.from({ length: kills + 1 }, () => 30_000 + random() * span).sort(
    (a, b) => a - b,
  );
  return moments.map((at, i) => ({
    at,
    signal: i === Math.floor(kills / 2) ? 'SIGTERM' : 'SIGKILL',
  }));
}

async function chaos(totalMs, stopAt) {
  const restarts = [];
  const start = Date.now();
  for (const { at, signal } of killPlan(totalMs)) {
    await pause(Math.max(0, start + at - Date.now()));
    if (Date.now() >= stopAt) break;
    const ended = await server.stop(signal);
    const ready = await server.start();
    restarts.push({ signal, ended, ready });
    log(`${signal}: ended by ${ended.signal ?? `exit ${ended.code}`}, ready again in ${ready} ms`);
  }
  return restarts;
}

async function traffic(customers, stopAt) {
  await Promise.all(
    customers.map(async (c, n) => {
      const r = generator(n + 1 + Number(values.seed) * 1000);
      while (Date.now() < stopAt) await c.act(r);
    }),
  );
}

async function readState(customers) {
  const pages = async (first, token) => {
    const out = [];
    let url = first;
    for (;;) {
      const r = await call(ctx, 'GET', url, { token });
      if (r.status !== 200) throw new Error(`${url}: ${r.status}`);
      out.push(...r.json.items);
      if (!r.json.page.nextCursor) return out;
      url = `${first}&cursor=${encodeURIComponent(r.json.page.nextCursor)}`;
    }
  };
  // A conversation is read from its newest message back.
  const clientMessageIds = async (c) => {
    const ids = [];
    let before = '';
    for (;;) {
      const url = `/conversations/${c.conversation}/messages?limit=50${before}`;
      const r = await call(ctx, 'GET', url, { token: c.token });
      if (r.status !== 200) throw new Error(`${url}: ${r.status}`);
      for (const m of r.json.item.messages) if (m.clientMessageId) ids.push(m.clientMessageId);
      if (!r.json.page.beforeCursor) return ids;
      before = `&before=${encodeURIComponent(r.json.page.beforeCursor)}`;
    }
  };
  const state = { orders: new Map(), messages: new Map(), carts: new Map() };
  for (const c of customers) {
    state.orders.set(
      c.phone,
      (await pages('/orders?limit=50', c.token)).map((o) => o.id),
    );
    state.messages.set(c.conversation, await clientMessageIds(c));
    const cart = await call(ctx, 'GET', '/sample-carts/current', { token: c.token });
    state.carts.set(c.phone, cart.json.item?.items ?? []);
  }
  return state;
}

async function main() {
  const { customers, idleDescriptors } = await prepare();
  const totalMs = minutes * 60_000;
  const stopAt = Date.now() + totalMs;
  log(`${clients} customers for ${minutes} min, ${kills} kills and one SIGTERM`);
  let lastStartRss = null;
  const sampler = setInterval(() => {
    // The last server's memory one minute after it started, to compare with its memory at the end.
    const since = Date.now() - server.starts.at(-1);
    if (server.up && since >= 60_000 && since < 75_000)
      lastStartRss = { start: server.starts.at(-1), kib: server.residentKiB() };
  }, 5_000);
  const [restarts] = await Promise.all([chaos(totalMs, stopAt), traffic(customers, stopAt)]);
  clearInterval(sampler);
  const endRss = server.residentKiB();
  closeConnections();
  await pause(3000);
  const endDescriptors = server.descriptors();
  const state = await readState(customers);
  closeConnections();
  const faults = check(ctx.ledger, state);

  const { tally } = ctx;
  // A search right after a start finds the index still being built (503): that is the start.
  const starting = tally.serverErrors.filter(
    (e) => e.status === 503 && e.what === 'POST /recognition/search',
  );
  const errors = tally.serverErrors.filter((e) => !starting.includes(e));
  const counts = ctx.ledger.counts();
  const statuses = [...tally.byStatus].sort((a, b) => a[0] - b[0]).map(([s, n]) => `${s}: ${n}`);
  console.log('\n| figure | value |\n|---|---|');
  const row = (k, v) => console.log(`| ${k} | ${v} |`);
  row('duration, customers', `${minutes} min, ${clients} (and 5 whose PINs are guessed)`);
  row(
    'requests answered / unanswered',
    `${tally.requests - tally.unanswered} / ${tally.unanswered}`,
  );
  row('answers by status', statuses.join(', '));
  row(
    'kills (SIGKILL) / SIGTERM',
    `${restarts.filter((r) => r.signal === 'SIGKILL').length} / ${restarts.filter((r) => r.signal === 'SIGTERM').length}`,
  );
  row(
    'SIGTERM ended by',
    restarts
      .filter((r) => r.signal === 'SIGTERM')
      .map((r) => r.ended.signal ?? `exit ${r.ended.code}`)
      .join(', ') || 'none',
  );
  row('ready again after a kill (max)', `${Math.max(...restarts.map((r) => r.ready))} ms`);
  row(
    'acknowledged orders / messages / carts',
    `${counts.orders} / ${counts.messages} / ${counts.carts}`,
  );
  row('writes lost or doubled', faults.length);
  row(
    'server errors (5xx) / 503 of searches while the index was built after a start',
    `${errors.length} / ${starting.length}`,
  );
  row('unanswered while the server was up, with no kill', tally.unansweredWhileUp.length);
  row(
    'last server: memory 1 min after its start / at the end',
    lastStartRss
      ? `${(lastStartRss.kib / 1024).toFixed(0)} / ${(endRss / 1024).toFixed(0)} MiB`
      : 'not sampled',
  );
  row('descriptors idle before / after', `${idleDescriptors} / ${endDescriptors}`);
  for (const f of faults.slice(0, 20)) console.log(`fault: ${f}`);
  for (const e of errors.slice(0, 20)) console.log(`server error: ${e.what} ${e.status}`);
  for (const u of tally.unansweredWhileUp.slice(0, 20)) console.log(`unanswered: ${u}`);

  const grew = lastStartRss && endRss > lastStartRss.kib * 1.1;
  const failed =
    faults.length > 0 ||
    errors.length > 0 ||
    tally.unansweredWhileUp.length > 0 ||
    restarts.some((r) => r.signal === 'SIGTERM' && r.ended.code !== 0) ||
    grew ||
    endDescriptors > idleDescriptors;
  await server.stop('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
  console.log(failed ? '\nsoak: FAILED' : '\nsoak: passed');
  process.exit(failed ? 1 : 0);
}

main().catch(async (e) => {
  console.error(e);
  if (server.up) await server.stop('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
  process.exit(1);
});

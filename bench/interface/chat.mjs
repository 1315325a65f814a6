// Service chat in Chromium: a conversation of 10,000 messages against one of 100 (opening the
// section to the newest message painted; memory after loading 1,000 older), a 12 MB PDF from
// pressing send to its message shown against curl's acknowledgment of the same upload, and a
// staff reply's time to appear in the open chat next to the poll interval.
// Usage: node bench/interface/chat.mjs BUILD_DIR
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import {
  buildInterface,
  median,
  ms,
  openBrowser,
  pageMemory,
  paintedWhen,
  ratio,
  serveInterface,
  startCoreApi,
} from './harness.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = 5;
const replies = 20;
const pollMs = 6000; // the chat's poll interval
const pin = '246810';
const bubbles = '.chat-log .chat-bubble';

const core = await startCoreApi(process.argv[2] ?? 'build');
const dist = await buildInterface(core.base);
const site = await serveInterface(dist.dir);
const { browser, context, version } = await openBrowser();

// A customer whose conversation holds `count` messages; resolves to its newest message's id.
async function customerWith(phone, count) {
  await core.call('/auth/register', { method: 'POST', body: { phone, pin } });
  await core.staff('reply', phone, '您好，请问需要什么花色？');
  await run('python3', [path.join(here, 'fill_chat.py'), core.dataDir, phone, String(count)]);
  const { token } = await core.call('/auth/login', { method: 'POST', body: { phone, pin } });
  const { items } = await core.call('/conversations?limit=1&status=all', { token });
  const newest = await core.call(`/conversations/${items[0].id}/messages?limit=1`, { token });
  return { phone, token, conversation: items[0].id, newest: newest.item.messages.at(-1).id };
}

async function signIn(phone) {
  const page = await context.newPage();
  await page.goto(site.origin);
  await page.getByRole('button', { name: '登录 / 注册' }).click();
  await page.getByLabel('手机号').fill(phone);
  await page.getByLabel(/账号口令/).fill(pin);
  await page.getByRole('button', { name: '仅登录' }).click();
  await page.getByRole('tab', { name: /^客服/ }).waitFor();
  return page;
}

// From the click on the service tab to the newest message painted.
async function openChat(page, newest) {
  await page.evaluate(() =>
    document.addEventListener('click', () => (window.benchClick = performance.now()), {
      capture: true,
      once: true,
    }),
  );
  const painted = paintedWhen(
    page,
    `() => !!document.querySelector('[data-message-id="${newest}"]')`,
  );
  await page.getByRole('tab', { name: /^客服/ }).click();
  return (await painted) - (await page.evaluate(() => window.benchClick));
}

// Loads older pages until `older` more messages are drawn (or there are no more).
async function loadOlder(page, older) {
  const start = await page.locator(bubbles).count();
  const earlier = page.locator('.chat-earlier').first();
  while ((await page.locator(bubbles).count()) < start + older && (await earlier.isVisible())) {
    const drawn = await page.locator(bubbles).count();
    await earlier.click();
    await page.waitForFunction(
      ({ selector, n }) =>
        document.querySelectorAll(selector).length > n || !document.querySelector('.chat-earlier'),
      { selector: bubbles, n: drawn },
    );
  }
  return (await page.locator(bubbles).count()) - start;
}

// Where a send's time went, from the page's resource timings: the body made (click to the upload
// asked), the upload and the server's answer, the answer to the log's refresh asked, the refresh,
// and its answer to the message painted.
function sendSplit(page, clickAt, shownAt) {
  return page.evaluate(
    ({ clickAt, shownAt }) => {
      const entries = performance.getEntriesByType('resource');
      const upload = entries.find((e) => e.name.includes('/attachments'));
      const refresh = entries.find(
        (e) => e.startTime >= upload.responseEnd && e.name.includes('/messages'),
      );
      return {
        body: upload.startTime - clickAt,
        upload: upload.responseEnd - upload.startTime,
        toRefresh: refresh.startTime - upload.responseEnd,
        refresh: refresh.responseEnd - refresh.startTime,
        painted: shownAt - refresh.responseEnd,
      };
    },
    { clickAt, shownAt },
  );
}

try {
  const long = await customerWith('13900010000', 10000);
  const short = await customerWith('13900010001', 100);

  const opening = { long: [], short: [] };
  const memory = {};
  for (let round = 0; round < rounds; round += 1) {
    for (const [key, who] of [
      ['long', long],
      ['short', short],
    ]) {
      const page = await signIn(who.phone);
      opening[key].push(await openChat(page, who.newest));
      if (round === 0) {
        memory[key] = {
          opened: await pageMemory(page),
          drawn: await page.locator(bubbles).count(),
        };
        memory[key].older = await loadOlder(page, 1000);
        memory[key].after = await pageMemory(page);
        memory[key].drawnAfter = await page.locator(bubbles).count();
      }
      await page.close();
    }
  }

  // A 12 MB PDF: the client's send against curl posting the same upload.
  const pdf = Buffer.concat([Buffer.from('%PDF-1.4\n'), randomBytes(12 * 1000 * 1000 - 9)]);
  const bodyFile = path.join(core.dataDir, 'upload.json');
  const sendPage = await signIn(short.phone);
  await openChat(sendPage, short.newest);
  const chooser = sendPage.locator('.service-chat input[type="file"]');
  const sends = [];
  const splits = [];
  const curls = [];
  for (let round = 0; round < 3; round += 1) {
    const name = `plan-${round}.pdf`;
    writeFileSync(
      bodyFile,
      JSON.stringify({
        name: `curl-${round}.pdf`,
        mime: 'application/pdf',
        text: '',
        dataBase64: pdf.toString('base64'),
        clientMessageId: `curl-${round}`,
      }),
    );
    const { stdout } = await run('curl', [
      '-fsS',
      '-o',
      '/dev/null',
      '-w',
      '%{time_total}',
      '-X',
      'POST',
      '-H',
      `Authorization: Bearer ${short.token}`,
      '-H',
      'Content-Type: application/json',
      '--data-binary',
      `@${bodyFile}`,
      `${core.base}/conversations/${short.conversation}/attachments?response=summary`,
    ]);
    curls.push(Number(stdout) * 1000);

    await chooser.setInputFiles({ name, mimeType: 'application/pdf', buffer: pdf });
    const send = sendPage.getByRole('button', { name: `发送 ${name}` });
    await send.waitFor();
    // A customer sees the chosen file in the composer before pressing send.
    await sendPage.waitForTimeout(300);
    await sendPage.evaluate(() => {
      performance.clearResourceTimings();
      document.addEventListener('click', () => (window.benchClick = performance.now()), {
        capture: true,
        once: true,
      });
    });
    const shown = paintedWhen(
      sendPage,
      `() => [...document.querySelectorAll('.chat-log .chat-attachment')].some((chip) => chip.textContent.includes('${name}') && !chip.closest('[aria-busy="true"]'))`,
    );
    await send.click();
    const shownAt = await shown;
    const clickAt = await sendPage.evaluate(() => window.benchClick);
    sends.push(shownAt - clickAt);
    splits.push(await sendSplit(sendPage, clickAt, shownAt));
  }

  // Staff replies into the open chat, each after a random wait so they fall anywhere in the poll.
  const seen = [];
  for (let i = 0; i < replies; i += 1) {
    await new Promise((done) => setTimeout(done, Math.random() * pollMs));
    const text = `第 ${i} 条回复，样板已寄出。`;
    const appears = sendPage.evaluate(
      (wanted) =>
        new Promise((done) => {
          const check = () =>
            [...document.querySelectorAll('.chat-log .chat-bubble.staff')].some((b) =>
              b.textContent.includes(wanted),
            )
              ? requestAnimationFrame(() => setTimeout(() => done(Date.now())))
              : setTimeout(check, 20);
          check();
        }),
      text,
    );
    await core.staff('reply', short.phone, text);
    const written = Date.now();
    seen.push((await appears) - written);
  }
  await sendPage.close();

  console.log(`Service chat, Chromium ${version}; opening: medians of ${rounds} rounds`);
  console.log('| Measure | 10,000 messages | 100 messages | ratio |');
  console.log('|---|---|---|---|');
  const o = { long: median(opening.long), short: median(opening.short) };
  console.log(
    `| Opening the section to the newest message painted | ${ms(o.long)} | ${ms(o.short)} | ${ratio(o.long, o.short)} |`,
  );
  for (const [label, key] of [
    ['opened', 'opened'],
    ['after loading older', 'after'],
  ]) {
    const l = memory.long[key];
    const s = memory.short[key];
    console.log(
      `| JS heap, ${label} | ${l.heapMiB.toFixed(1)} MiB | ${s.heapMiB.toFixed(1)} MiB | ${ratio(l.heapMiB, s.heapMiB)} |`,
    );
    console.log(`| DOM nodes, ${label} | ${l.nodes} | ${s.nodes} | ${ratio(l.nodes, s.nodes)} |`);
  }
  console.log(
    `| Messages drawn, opened / after loading older (${memory.long.older} and ${memory.short.older} older loaded) | ${memory.long.drawn} / ${memory.long.drawnAfter} | ${memory.short.drawn} / ${memory.short.drawnAfter} | – |`,
  );
  const s = median(sends);
  const c = median(curls);
  console.log(`\n| 12 MB PDF (median of 3) | client: send to shown | curl: acknowledged | ratio |`);
  console.log('|---|---|---|---|');
  console.log(`| same bytes, same route | ${ms(s)} | ${ms(c)} | ${ratio(s, c)} |`);
  const split = splits[sends.indexOf(s)];
  console.log(
    `\nThe median send: body made ${ms(split.body)}, upload and answer ${ms(split.upload)}, answer to refresh asked ${ms(split.toRefresh)}, refresh ${ms(split.refresh)}, refresh to painted ${ms(split.painted)}`,
  );
  const sorted = [...seen].sort((a, b) => a - b);
  console.log(
    `\nStaff reply to shown in the open chat (${replies} replies at random moments): median ${ms(median(seen))}, min ${ms(sorted[0])}, max ${ms(sorted.at(-1))}; poll interval ${pollMs} ms`,
  );
} finally {
  await browser.close();
  await site.close();
  dist.remove();
  await core.stop();
}

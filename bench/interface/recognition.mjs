// Visual search in Chromium: a 6 MiB photo from choosing it to the results drawn, less the
// engine's own time for it (`elapsedMs` of the answer), against curl posting the same JSON body
// to the same route in the same run, less its answer's `elapsedMs`. The client's time is the
// sum of two parts that the user's press on the consent button splits: choosing to the photo
// shown, and the press to the candidates painted. The press part is split further with the
// page's resource timing of the search request: before it starts (the body made), the exchange,
// and after its answer (reading it and drawing the results).
// Usage: node bench/interface/recognition.mjs BUILD_DIR
import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import {
  buildInterface,
  median,
  ms,
  openBrowser,
  paintedWhen,
  ratio,
  serveInterface,
  startCoreApi,
} from './harness.mjs';

const run = promisify(execFile);

const rounds = 5;
const photoBytes = 6 * 1024 * 1024;

// In the page: a 4000 x 3000 photo of a catalogue picture (enlarged, with sensor-like noise that
// JPEG cannot squeeze), as JPEG bytes of about `bytes` (Base64, to hand back to the benchmark).
async function photoInPage({ src, bytes }) {
  const picture = await createImageBitmap(await (await fetch(src)).blob());
  const canvas = new OffscreenCanvas(4000, 3000);
  const g = canvas.getContext('2d');
  g.drawImage(picture, 0, 0, 4000, 3000);
  const image = g.getImageData(0, 0, 4000, 3000);
  let seed = 7;
  for (let i = 0; i < image.data.length; i += 1) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    if (i % 4 !== 3) image.data[i] += (seed % 49) - 24;
  }
  g.putImageData(image, 0, 0);
  let low = 0.5;
  let high = 1;
  let blob;
  for (let step = 0; step < 7; step += 1) {
    const quality = (low + high) / 2;
    blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    if (blob.size > bytes) high = quality;
    else low = quality;
  }
  const data = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000)
    text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
}

const core = await startCoreApi(process.argv[2] ?? 'build');
const dist = await buildInterface(core.base);
const site = await serveInterface(dist.dir);
const { browser, context, version } = await openBrowser();
try {
  // A fresh core API indexes its catalogue in the background after the first probe.
  for (let i = 0; !(await core.call('/recognition/status')).available; i += 1) {
    if (i > 600) throw new Error('the visual search index was not built');
    await new Promise((done) => setTimeout(done, 200));
  }
  const [pattern] = (await core.call('/catalog/library')).items;
  const page = await context.newPage();
  await page.goto(site.origin);
  const photo = Buffer.from(
    await page.evaluate(photoInPage, {
      src: `${core.base}/catalog/materials/${pattern.id}/assets/hd/0`,
      bytes: photoBytes,
    }),
    'base64',
  );

  // The peer: the same JSON body that the client sends, posted by curl.
  const bodyFile = path.join(core.dataDir, 'search.json');
  const answerFile = path.join(core.dataDir, 'answer.json');
  writeFileSync(
    bodyFile,
    JSON.stringify({ mime: 'image/jpeg', dataBase64: photo.toString('base64'), mode: 'whole' }),
  );
  const curlSearch = async () => {
    const { stdout } = await run('curl', [
      '-fsS',
      '-o',
      answerFile,
      '-w',
      '%{time_total}',
      '-X',
      'POST',
      '-H',
      'Content-Type: application/json',
      '--data-binary',
      `@${bodyFile}`,
      `${core.base}/recognition/search`,
    ]);
    const { elapsedMs } = JSON.parse(readFileSync(answerFile, 'utf8'));
    const total = Number(stdout) * 1000;
    return { total, engine: elapsedMs, own: total - elapsedMs };
  };

  const rows = [];
  const curls = [];
  let candidates = 0;
  for (let round = 0; round < rounds; round += 1) {
    curls.push(await curlSearch());
    await page.goto(site.origin);
    await page.getByRole('button', { name: '进入花色库 →' }).click();
    await page.getByRole('button', { name: '拍照或选图找花色' }).click();
    const dialog = page.getByRole('dialog', { name: '智能花色搜索' });

    await page.evaluate(() =>
      document.addEventListener('change', () => (window.benchChosen = performance.now()), {
        capture: true,
        once: true,
      }),
    );
    const shown = paintedWhen(
      page,
      `() => { const shown = document.querySelector('[aria-label="所选待识别图片"], img[alt="所选待识别图片"]'); return !!shown && (shown.localName !== 'img' || (shown.complete && shown.naturalWidth > 0)); }`,
    );
    await page.locator('.recognition input[type="file"]').setInputFiles({
      name: 'photo.jpg',
      mimeType: 'image/jpeg',
      buffer: photo,
    });
    const chosen = (await shown) - (await page.evaluate(() => window.benchChosen));

    await dialog.getByRole('button', { name: '整张检索' }).click();
    const consent = dialog.getByRole('button', { name: '同意上传并识别' });
    await page.evaluate(() =>
      document.addEventListener('click', () => (window.benchPressed = performance.now()), {
        capture: true,
        once: true,
      }),
    );
    const drawn = paintedWhen(page, `() => !!document.querySelector('.recognition-results h3')`);
    const answer = page.waitForResponse((r) => r.url().includes('/recognition/search'));
    await consent.click();
    const painted = await drawn;
    const { pressed, sent, answered } = await page.evaluate(() => {
      const [exchange] = performance
        .getEntriesByType('resource')
        .filter((entry) => entry.name.includes('/recognition/search'));
      return {
        pressed: window.benchPressed,
        sent: exchange.startTime,
        answered: exchange.responseEnd,
      };
    });
    const searched = painted - pressed;
    const { elapsedMs, regions } = await (await answer).json();
    candidates = regions.reduce((n, region) => n + region.candidates.length, 0);
    const total = chosen + searched;
    rows.push({
      chosen,
      searched,
      body: sent - pressed,
      exchange: answered - sent,
      drawing: painted - answered,
      total,
      engine: elapsedMs,
      own: total - elapsedMs,
    });
  }
  await page.close();

  const pick = (key) => median(rows.map((r) => r[key]));
  const peer = (key) => median(curls.map((r) => r[key]));
  console.log(
    `Visual search, a ${(photo.length / 1048576).toFixed(2)} MiB 4000 x 3000 JPEG, whole photo; Chromium ${version}; medians of ${rounds}`,
  );
  console.log('| Measure | time |');
  console.log('|---|---|');
  console.log(`| Choosing the photo to it shown | ${ms(pick('chosen'))} |`);
  console.log(`| Consent press to candidates painted | ${ms(pick('searched'))} |`);
  console.log(`| - press to the request sent (the body made) | ${ms(pick('body'))} |`);
  console.log(`| - the exchange (upload, server, engine, answer) | ${ms(pick('exchange'))} |`);
  console.log(`| - answer to candidates painted | ${ms(pick('drawing'))} |`);
  console.log(`| Engine's own time (\`elapsedMs\`) | ${ms(pick('engine'))} |`);
  console.log(`| Client's own time (both parts less \`elapsedMs\`) | ${ms(pick('own'))} |`);
  console.log(`| curl: the same body posted, answer read | ${ms(peer('total'))} |`);
  console.log(`| curl: its answer's \`elapsedMs\` | ${ms(peer('engine'))} |`);
  console.log(`| curl's own time (total less \`elapsedMs\`) | ${ms(peer('own'))} |`);
  console.log(`| Client's own time against curl's | ${ratio(pick('own'), peer('own'))} |`);
  console.log(`(the last answer held ${candidates} candidates)`);
} finally {
  await browser.close();
  await site.close();
  dist.remove();
  await core.stop();
}

// Pattern library with 5,000 and then 20,000 generated patterns in Chromium: the library answer
// to the grid painted, a typed query that narrows the grid to about 50 tiles and the Backspace that
// clears it, each against a floor that writes every tile's markup as plain DOM from the same answer
// in the same page (same style sheet); then JS heap and DOM nodes of the client with the whole
// list and with 50, and of the page with the floor's tiles.
// Usage: node bench/interface/library.mjs BUILD_DIR
// (BENCH_PATTERNS=N,M grows the catalogue to other sizes, for a quick try)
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

const rounds = 3;
const sizes = (process.env.BENCH_PATTERNS ?? '5000,20000').split(',').map(Number);
// Generated codes run TV-GC-000044 onwards after the demo catalogue: this narrows to 55 tiles.
const narrowing = 'TV-GC-0000';
// The client's grid holds only the tiles near the view; each says the size of the whole list.
const firstCell = '.material-grid > [role=listitem]';

// In the page: the floor. Fetches the library answer, then writes a tile per item by cloning
// the app's tile markup and filling its texts and picture; resolves with the time from the
// answer's arrival (or from the call, for a keystroke) to the grid painted.
function floorInPage({ url, fromCall }) {
  const started = performance.now();
  const template = (window.benchTile ??= document.querySelector('.material-tile').cloneNode(true));
  return fetch(url)
    .then((response) => response.text())
    .then((text) => {
      const arrived = performance.now();
      const { items } = JSON.parse(text);
      const tiles = document.createDocumentFragment();
      for (const item of items) {
        const tile = template.cloneNode(true);
        const img = tile.querySelector('img');
        if (img) {
          img.src = new URL(item.thumbnail, url).href;
          img.alt = item.name.zh;
        }
        tile.querySelector('.material-tile-series').textContent = item.seriesLabel || item.series;
        tile.querySelector('.material-tile-name').textContent = item.name.zh;
        tile.querySelector('.material-tile-status').textContent = '源文件已核验 · 查看详情';
        tiles.append(tile);
      }
      let floor = document.querySelector('#bench-floor');
      if (!floor) {
        const app = document.querySelector('.material-grid');
        app.style.display = 'none';
        floor = document.createElement('div');
        floor.id = 'bench-floor';
        floor.className = 'material-grid';
        app.after(floor);
      }
      floor.replaceChildren(tiles);
      return new Promise((done) =>
        requestAnimationFrame(() =>
          setTimeout(() => done(performance.now() - (fromCall ? started : arrived))),
        ),
      );
    });
}

const core = await startCoreApi(process.argv[2] ?? 'build');
const dist = await buildInterface(core.base);
const site = await serveInterface(dist.dir);
const { browser, context, version } = await openBrowser();
// One size of catalogue: the rounds, then the tables.
async function measure() {
  const all = (await core.call('/catalog/library')).items.length;
  const narrowed = (await core.call(`/catalog/library?search=${narrowing}`)).items.length;
  const libraryUrl = `${core.base}/catalog/library`;
  const count = (n) =>
    `() => document.querySelector('${firstCell}')?.getAttribute('aria-setsize') === '${n}'`;
  const app = { load: [], narrow: [], clear: [] };
  const floor = { load: [], narrow: [], clear: [] };
  let memory;

  for (let round = 0; round < rounds; round += 1) {
    const page = await context.newPage();
    await page.goto(site.origin);
    const painted = paintedWhen(page, count(all));
    await page.getByRole('button', { name: '进入花色库 →' }).click();
    const paintedAt = await painted;
    const arrivedAt = await page.evaluate(
      () =>
        performance
          .getEntriesByType('resource')
          .filter((e) => e.name.includes('/catalog/library'))
          .at(-1)?.responseEnd,
    );
    app.load.push(paintedAt - arrivedAt);

    // The narrowing query arrives as one input event (as a paste or an input method's commit
    // does) on the full grid; clearing is one Backspace over the selected field.
    const search = page.locator('#talvero-catalog-search');
    const edit = async (act, tiles) => {
      const done = paintedWhen(page, count(tiles));
      await page.evaluate(() =>
        document.addEventListener('beforeinput', () => (window.benchEdit = performance.now()), {
          capture: true,
          once: true,
        }),
      );
      await act();
      return (await done) - (await page.evaluate(() => window.benchEdit));
    };
    await search.focus();
    app.narrow.push(await edit(() => page.keyboard.insertText(narrowing), narrowed));
    if (round === 0) memory = { narrowed: await pageMemory(page) };
    await search.press('Control+A');
    app.clear.push(await edit(() => search.press('Backspace'), all));
    if (round === 0) memory.all = await pageMemory(page);

    floor.load.push(await page.evaluate(floorInPage, { url: libraryUrl, fromCall: false }));
    if (round === 0) memory.floor = await pageMemory(page);
    floor.narrow.push(
      await page.evaluate(floorInPage, {
        url: `${libraryUrl}?search=${narrowing}`,
        fromCall: true,
      }),
    );
    floor.clear.push(await page.evaluate(floorInPage, { url: libraryUrl, fromCall: true }));
    await page.close();
  }

  console.log(
    `\nPattern library: ${all} patterns, narrowed to ${narrowed} by "${narrowing}"; Chromium ${version}, medians of ${rounds} rounds`,
  );
  console.log('| Measure | client | floor (plain DOM) | ratio |');
  console.log('|---|---|---|---|');
  const row = (label, key) => {
    const a = median(app[key]);
    const f = median(floor[key]);
    console.log(`| ${label} | ${ms(a)} | ${ms(f)} | ${ratio(a, f)} |`);
  };
  row(`Library answer to ${all} tiles painted`, 'load');
  row(`Typing "${narrowing}" (one input event), ${all} to ${narrowed} tiles, to painted`, 'narrow');
  row(`Backspace clearing the field, ${narrowed} back to ${all} tiles, to painted`, 'clear');
  console.log('\n| Memory (after a full collection) | JS heap | DOM nodes |');
  console.log('|---|---|---|');
  const mem = (label, m) => console.log(`| ${label} | ${m.heapMiB.toFixed(1)} MiB | ${m.nodes} |`);
  mem(`client, ${narrowed} patterns`, memory.narrowed);
  mem(`client, ${all} patterns`, memory.all);
  mem(`page with the floor's ${all} tiles`, memory.floor);
}

try {
  let grown = 0;
  for (const size of sizes) {
    await core.staff('grow-catalog', String(size - grown));
    grown = size;
    await measure();
  }
} finally {
  await browser.close();
  await site.close();
  dist.remove();
  await core.stop();
}

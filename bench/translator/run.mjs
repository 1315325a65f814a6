// Interface translator benchmark: an English-mode document pass over 5,000 text nodes and 1,000
// attributed elements, in real Chromium, as a ratio to a plain walk reading the same nodes.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { chromiumFlags, chromiumPath } from '../../tools/chromium.mjs';
import { chineseChangesInPage, measureInPage } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const target = 4;
const rounds = 15;
const pageUrl = 'http://bench.talvero.test/';
const pageHtml =
  '<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>TALVERO 工作台</title></head><body></body></html>';

const work = await mkdtemp(path.join(tmpdir(), 'talvero-translator-bench-'));
let context;
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: here,
    build: {
      outDir: path.join(work, 'bundle'),
      emptyOutDir: true,
      lib: {
        entry: path.join(here, 'entry.mjs'),
        name: 'TalveroTranslator',
        formats: ['iife'],
        fileName: () => 'translator.js',
      },
    },
  });
  const bundle = await readFile(path.join(work, 'bundle', 'translator.js'), 'utf8');

  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', ...chromiumFlags],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  // A real origin, so the page has web storage as the interface does.
  await page.route(`${pageUrl}**`, (route) =>
    route.fulfill({ contentType: 'text/html; charset=utf-8', body: pageHtml }),
  );
  await page.goto(pageUrl);
  await page.addScriptTag({ content: bundle });

  const result = await page.evaluate(measureInPage, { textNodes: 5000, attributed: 1000, rounds });
  const chinese = {
    changes: 1000,
    ...(await page.evaluate(chineseChangesInPage, { changes: 1000 })),
  };

  const row = (label, ms) =>
    console.log(
      `  ${label.padEnd(46)}${ms.toFixed(2).padStart(7)} ms  ${(ms / result.floor).toFixed(2).padStart(5)} x  ${
        label === floorLabel ? '' : ms / result.floor <= target ? `<= ${target} x` : `> ${target} x`
      }`.trimEnd(),
    );
  const floorLabel = 'plain tree walk reading the same nodes (floor)';
  console.log('Interface translator: 5,000 text nodes + 1,000 elements with 3 attributes each');
  console.log(
    `  medians of ${rounds} rounds, Chromium ${context.browser()?.version() ?? ''}`.trimEnd(),
  );
  row(floorLabel, result.floor);
  row('English pass over nodes not seen before', result.fresh);
  row('English pass on switching back to English', result.switchEn);
  row('English pass with nothing to write', result.steady);
  row('pass on switching to Chinese (restores)', result.switchZh);
  console.log(`  first heading in English: ${JSON.stringify(result.sample)}`);
  console.log(`  Chinese restored exactly: ${result.restored}`);
  console.log(
    `  Chinese mode, ${chinese.changes} nodes added and texts changed: ${chinese.passes} passes, texts untouched: ${chinese.untouched}`,
  );
  // The timings are reported against the target; only a wrong result fails the run.
  const correct = result.restored && chinese.passes === 0 && chinese.untouched;
  if (!correct) console.log('translator benchmark: WRONG RESULT');
  process.exitCode = correct ? 0 : 1;
} finally {
  await context?.close();
  await rm(work, { recursive: true, force: true });
}

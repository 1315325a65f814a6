import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dropFileOnHost, expect, test } from './harness';

// WebKitGTK hands the page drop events without their files; the host offers them through the
// bridge instead, with their bytes served from the private origin.
test('a file dropped onto the window reaches the page', async ({ openHost, home }) => {
  const host = await openHost();
  await host.execute(`
    window.dropped = null;
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', async (event) => {
      event.preventDefault();
      const files = await window.talvero.takeDroppedFiles();
      window.dropped = await Promise.all(files.map(async (file) => ({
        name: file.name, size: file.size, type: file.type,
        text: await (await fetch(file.url)).text(),
      })));
    });`);
  const file = join(home, '样板 A.txt');
  writeFileSync(file, 'steel sample\n');
  await dropFileOnHost(file);
  const dropped = await host.waitFor<unknown[] | null>('return window.dropped', (d) => d !== null);
  expect(dropped).toEqual([
    { name: '样板 A.txt', size: 13, type: 'text/plain', text: 'steel sample\n' },
  ]);
  // A drop is handed over once.
  expect(await host.executeAsync('return window.talvero.takeDroppedFiles()')).toEqual([]);
});

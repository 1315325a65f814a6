import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startCoreApi, coreApiBase } from '../support/coreApi';
import { waitUntil } from '../support/processes';
import { dropFileOnHost, expect, test } from './harness';
import type { WebDriverSession } from './webdriver';

const buttonNamed = (text: string) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;

async function press(host: WebDriverSession, text: string): Promise<void> {
  await host.waitFor<boolean>(
    `const b = ${buttonNamed(text)}; return !!b && !b.disabled;`,
    Boolean,
    30_000,
  );
  await host.execute(`${buttonNamed(text)}.click();`);
}

async function openPhotoSearch(host: WebDriverSession): Promise<void> {
  // A fresh local core API indexes its catalogue in the background after it starts.
  await waitUntil(
    async () =>
      ((await (await fetch(`${coreApiBase}/recognition/status`)).json()) as { available: boolean })
        .available,
    'the recognition index',
    30_000,
  );
  await press(host, '进入花色库 →');
  await press(host, '拍照 / 选图找花色');
  await host.waitFor<boolean>(
    `return document.querySelector('.recognition-status [data-ready]') !== null`,
    Boolean,
    30_000,
  );
}

// What the search found: the code of the first candidate of each region, once results or a
// failure show.
async function foundCodes(host: WebDriverSession): Promise<string[]> {
  const outcome = await host.waitFor<{ codes: string[]; alert: string | null }>(
    `return {
       codes: [...document.querySelectorAll('.recognition-region')].map(
         (region) => region.querySelector('.recognition-candidate strong')?.textContent ?? ''),
       alert: document.querySelector('.recognition-results [role="alert"]')?.textContent ?? null,
     }`,
    (found) => found.codes.length > 0 || found.alert !== null,
    60_000,
  );
  expect(outcome.alert).toBeNull();
  return outcome.codes;
}

test('the camera of the window captures a frame and searches it', async ({ openHost }) => {
  const api = await startCoreApi();
  try {
    const host = await openHost();
    await openPhotoSearch(host);
    await press(host, '使用相机');
    // WebKit's mock camera films a generated picture; the host grants it as it would a camera.
    await host.waitFor<boolean>(
      `const v = document.querySelector('.recognition-camera video'); return !!v && v.videoWidth > 0`,
      Boolean,
      20_000,
    );
    await press(host, '拍摄此画面');
    await host.waitFor<boolean>(
      `return !!document.querySelector('.recognition-photo :is(img, canvas)') && !document.querySelector('.recognition-camera')`,
      Boolean,
      20_000,
    );
    expect(
      await host.execute<string>(
        `return document.querySelector('.recognition .small-print span[data-no-i18n]').textContent`,
      ),
    ).toBe('camera-photo.jpg');
    await press(host, '同意上传并识别');
    await host.waitFor<boolean>(
      `return !!document.querySelector('.recognition-results h3') || !!document.querySelector('.recognition-results [role="alert"]')`,
      Boolean,
      30_000,
    );
    expect(
      await host.execute<string | null>(
        `return document.querySelector('.recognition-results [role="alert"]')?.textContent ?? null`,
      ),
    ).toBeNull();
  } finally {
    await api.stop();
  }
});

test('a picture dropped from the file manager onto the search is searched', async ({
  openHost,
  home,
}) => {
  const api = await startCoreApi();
  try {
    const library = (await (await fetch(`${coreApiBase}/catalog/library?`)).json()) as {
      items: { id: string; code: string }[];
    };
    const [target] = library.items;
    const picture = await fetch(`${coreApiBase}/catalog/materials/${target.id}/assets/hd/0`);
    const file = join(home, 'sheet.jpg');
    writeFileSync(file, Buffer.from(await picture.arrayBuffer()));

    const host = await openHost();
    await openPhotoSearch(host);
    // Onto the drop area of the dialog.
    await dropFileOnHost(file, [470, 600]);
    const shown = `return !!document.querySelector('.recognition-photo :is(img, canvas)')`;
    if (!(await host.waitFor<boolean>(shown, Boolean, 10_000).catch(() => false))) {
      // Two fresh-clone runs lost this drop after the window had taken it, and no run here
      // did: the log keeps what the dialog showed and what the host still held, and the
      // drop is made once more.
      const dialog = await host.execute<string>(
        `return document.querySelector('.recognition')?.textContent ?? 'no dialog'`,
      );
      const held = await host.executeAsync('return window.talvero.takeDroppedFiles()');
      console.warn(`the drop did not show; dialog: ${dialog}; held: ${JSON.stringify(held)}`);
      await dropFileOnHost(file, [470, 600]);
      await host.waitFor<boolean>(shown, Boolean, 20_000);
    }
    await press(host, '整张检索');
    await press(host, '同意上传并识别');
    expect((await foundCodes(host))[0]).toBe(target.code);
  } finally {
    await api.stop();
  }
});

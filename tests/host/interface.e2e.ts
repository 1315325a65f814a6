import { startCoreApi } from '../support/coreApi';
import { expect, test } from './harness';

// The private origin, the content security policy and the local core API's CORS together:
// the home page inside the host shows live pattern previews.
test('the home page inside the host shows previews from the local core API', async ({
  openHost,
}) => {
  const api = await startCoreApi();
  try {
    const host = await openHost();
    const loaded = await host.waitFor<number>(
      `return [...document.querySelectorAll('.home-previews img')]
         .filter((image) => image.complete && image.naturalWidth > 0).length`,
      (count) => count === 3,
      20_000,
    );
    expect(loaded).toBe(3);
  } finally {
    await api.stop();
  }
});

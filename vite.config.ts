import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';

// The build settings come from CMake (the single place they are defined); unit tests use a
// packaged-style HTTPS base so that the address rules are exercised against a real default.
const testServerBase = 'https://core.talvero.test/api/v1';

export default defineConfig(({ command, mode }) => {
  const building = command === 'build' && mode !== 'test';
  const defaultServerBase = process.env.TALVERO_DEFAULT_SERVER_BASE ?? '';
  const appRole = process.env.TALVERO_APP_ROLE ?? '';
  if (building && (!defaultServerBase || !appRole)) {
    throw new Error(
      'TALVERO_DEFAULT_SERVER_BASE and TALVERO_APP_ROLE must be set: build the interface through CMake (make run / make test).',
    );
  }
  return {
    root: 'web',
    base: '/',
    publicDir: false,
    plugins: [
      preact(),
      {
        // After Vite has placed the module script and style sheet, so the role comes last in <head>.
        name: 'talvero-app-role',
        transformIndexHtml: {
          order: 'post',
          handler: () => [
            {
              tag: 'meta',
              attrs: { name: 'talvero:app-role', content: appRole || 'public' },
              injectTo: 'head',
            },
          ],
        },
      },
    ],
    define: {
      __TALVERO_DEFAULT_SERVER_BASE__: JSON.stringify(defaultServerBase || testServerBase),
      __TALVERO_APP_ROLE__: JSON.stringify(appRole || 'public'),
    },
    build: {
      outDir: '../dist',
      emptyOutDir: true,
      target: 'chrome120',
      assetsDir: 'assets',
      sourcemap: false,
      modulePreload: { polyfill: false },
      reportCompressedSize: false,
    },
    test: {
      root: '.',
      environment: 'happy-dom',
      setupFiles: ['./web/test-setup.ts'],
      include: ['web/**/*.test.{ts,tsx}', 'tests/soak/*.test.mjs'],
      restoreMocks: true,
      unstubGlobals: true,
    },
  };
});

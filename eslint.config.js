import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// Views depend on the core, never the reverse: web/core and web/i18n import no view folder.
const viewFolders = [
  'frame',
  'catalog',
  'recognition',
  'orders',
  'conversations',
  'quotes',
  'account',
];
const noViewImports = viewFolders.flatMap((folder) => [`../${folder}`, `../${folder}/*`]);

export default tseslint.config(
  {
    ignores: [
      'dist/',
      'build*/',
      'coverage/',
      'test-results/',
      'playwright-report/',
      'node_modules/',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
      globals: { ...globals.browser },
    },
  },
  { files: ['web/**/*.{ts,tsx}'], ...reactHooks.configs.flat.recommended },
  {
    files: ['web/core/**', 'web/i18n/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ group: noViewImports, message: 'The core must not depend on views.' }] },
      ],
    },
  },
  {
    files: ['**/*.{js,mjs}', 'tests/**', 'tools/**', '*.config.ts'],
    languageOptions: { globals: { ...globals.node } },
  },
  { files: ['**/*.{js,mjs}'], ...tseslint.configs.disableTypeChecked },
);

import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// Views depend on the core, never the reverse: web/core and web/i18n import no view folder, and
// the shared building blocks of web/ui import no subsystem.
const subsystemFolders = [
  'frame',
  'catalog',
  'recognition',
  'orders',
  'conversations',
  'quotes',
  'account',
];
const importsOf = (folders) =>
  folders.flatMap((folder) =>
    ['..', '../..'].flatMap((up) => [`${up}/${folder}`, `${up}/${folder}/*`]),
  );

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
    // Tests may drive the core through the shared controls; the shipped core may not.
    files: ['web/core/**', 'web/i18n/**'],
    ignores: ['**/*.test.*'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: importsOf([...subsystemFolders, 'ui']),
              message: 'The core must not depend on views.',
            },
          ],
        },
      ],
    },
  },
  {
    files: ['web/ui/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: importsOf(subsystemFolders),
              message: 'Shared building blocks must not depend on a subsystem.',
            },
          ],
        },
      ],
    },
  },
  {
    files: ['**/*.{js,mjs}', 'tests/**', 'tools/**', '*.config.ts'],
    languageOptions: { globals: { ...globals.node } },
  },
  { files: ['**/*.{js,mjs}'], ...tseslint.configs.disableTypeChecked },
);

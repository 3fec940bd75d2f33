// ESLint's recommended rules over every script of the web pages: the page modules, the show's
// calls into the page (an Emscripten library), the draw runner's worker glue and the service
// worker. Each group is told the globals of the place it runs in. Run from the top of the
// repository: eslint --config tools/web/eslint.config.js src/platform/web
import js from '@eslint/js';
import globals from 'globals';

// Paths from the top of the repository, where the scripts are.
const web = 'src/platform/web';
// What the draw module exports to the worker glue around it (apps/karvellon_draw_web.cpp).
const kDrawCalls = ['reset', 'add_string', 'add_run', 'set_text_field', 'set_work_limit',
  'set_steps', 'run', 'step', 'rgba', 'save_png', 'save_gif'];

export default [
  {
    files: [`${web}/scripts/*.js`],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
  },
  {
    // Merged into the module's own code by Emscripten, beside its runtime.
    files: [`${web}/library.js`],
    ...js.configs.recommended,
    languageOptions: {
      ecmaVersion: 2022, sourceType: 'script',
      globals: {
        ...globals.browser, mergeInto: 'readonly', LibraryManager: 'readonly',
        HEAPU8: 'readonly', Asyncify: 'readonly', UTF8ToString: 'readonly',
        karvellonShow: 'readonly',
      },
    },
  },
  {
    // Around the draw runner's module, inside its worker.
    files: [`${web}/draw/*.js`],
    ...js.configs.recommended,
    languageOptions: {
      ecmaVersion: 2022, sourceType: 'script',
      globals: {
        ...globals.worker, FS: 'readonly', UTF8ToString: 'readonly', stringToUTF8: 'readonly',
        lengthBytesUTF8: 'readonly', HEAPU8: 'readonly', _malloc: 'readonly', _free: 'readonly',
        ...Object.fromEntries(kDrawCalls.map((name) => ['_karvellon_draw_' + name, 'readonly'])),
      },
    },
  },
  {
    files: [`${web}/service_worker.js`],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: globals.serviceworker },
  },
];

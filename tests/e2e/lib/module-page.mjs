// A one-page build that puts modules of the web UI on `window.__qmModules`, for suites that must
// drive a layer of the UI in the real browser where no screen can reach the case (for example a
// request made while the session gate is still closed). Built with the UI's own bundler and the
// same build-setting constants as the real pages.
import { mkdir, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { uiDir } from './deps.mjs';

const SETTING_NAMES = [
  'QM_API_BASE_URL',
  'QM_WEB_SITE_URL',
  'QM_SUPPORT_EMAIL',
  'QM_SIGNIN_SERVICE_URL',
  'QM_SIGNIN_PUBLISHABLE_KEY',
  'QM_CAPTCHA_SITE_KEY',
  'QM_CAPTCHA_HOST',
];

/**
 * modules: { name: path under desktop-ui/src } -> window.__qmModules[name] is that module.
 * setup: [name, function] pairs called once the modules are loaded, as the page root would (for
 * example the client's auth hooks). The page is "/index.html" of outDir.
 */
export async function buildModulePage(outDir, { apiBaseUrl, modules, setup = [] }) {
  const src = join(outDir, 'src');
  await mkdir(src, { recursive: true });
  const imports = Object.entries(modules).map(
    ([name, file], i) => `import * as m${i} from ${JSON.stringify(resolve(uiDir, 'src', file))};\nmods[${JSON.stringify(name)}] = m${i};`,
  );
  const calls = setup.map(([name, fn]) => `mods[${JSON.stringify(name)}][${JSON.stringify(fn)}]();`);
  await writeFile(
    join(src, 'entry.js'),
    `const mods = {};\n${imports.join('\n')}\n${calls.join('\n')}\nwindow.__qmModules = mods;\ndocument.body.dataset.ready = 'true';\n`,
  );
  await writeFile(
    join(src, 'index.html'),
    '<!doctype html><html><head><meta charset="utf-8"><title>modules</title></head><body><script type="module" src="./entry.js"></script></body></html>',
  );
  const define = Object.fromEntries(SETTING_NAMES.map((n) => [`__${n}__`, JSON.stringify(n === 'QM_API_BASE_URL' ? apiBaseUrl : '')]));
  const vite = createRequire(resolve(uiDir, 'package.json')).resolve('vite');
  const { build } = await import(pathToFileURL(vite).href);
  await build({
    configFile: false,
    root: src,
    base: '/',
    logLevel: 'error',
    define,
    build: { outDir: join(outDir, 'dist'), emptyOutDir: true, sourcemap: false, target: 'es2022', modulePreload: { polyfill: false } },
  });
  return join(outDir, 'dist');
}

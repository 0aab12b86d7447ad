import { resolve } from 'node:path';
import { defineConfig } from 'vite';

import { buildSettingsFile, readBuildSettings, settingsDefines } from './src/config/readBuildSettings';
import { dependencyFile } from './src/document/dependencyFile';
import { documentShell } from './src/document/plugin';
import { PAGES } from './src/document/pages';

const here = import.meta.dirname;

// "sessions/new/index.html" -> "sessions-new": flat chunk names under /assets/.
const entryName = (file: string) => file.replace(/(^|\/)index\.html$|\.html$/, '').replace(/\//g, '-') || 'index';

// A static multi-page export served from memory by the shell: absolute base "/", module
// scripts only, no source maps, nothing inlined as data, every file under /assets/.
export default defineConfig({
  root: resolve(here, 'pages'),
  publicDir: resolve(here, 'public'),
  base: '/',
  // The shell's build passes QM_UI_DEPFILE and the stamp it stands for (see src/manifest/build.cmake).
  plugins: [documentShell(), dependencyFile(here, process.env.QM_UI_DEPFILE, process.env.QM_UI_STAMP)],
  define: settingsDefines(readBuildSettings(buildSettingsFile(import.meta.dirname))),
  build: {
    outDir: process.env.QM_UI_OUT_DIR || resolve(here, 'dist'),
    emptyOutDir: true,
    sourcemap: false,
    assetsDir: 'assets',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    rollupOptions: {
      // The query library marks its modules "use client" for server-rendering bundlers; these
      // pages are client-only, so the directive means nothing here.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
      input: Object.fromEntries(PAGES.map((p) => [entryName(p.file), resolve(here, 'pages', p.file)])),
    },
  },
});

// Build plugin: applies the document shell to every page and writes the not-found page under
// its extra names once the bundle is on disk.
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

import { applyDocumentShell, latinFontPreloads } from './shell';
import { NOT_FOUND_ALIASES, NOT_FOUND_FILE, PAGES } from './pages';

export function documentShell(): Plugin {
  let outDir = '';
  return {
    name: 'quillmar-document-shell',
    configResolved(config) {
      outDir = config.build.outDir;
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        // The dev server has no bundle to preload from; a build always has.
        const fonts = ctx.bundle ? latinFontPreloads(Object.keys(ctx.bundle)) : [];
        return applyDocumentShell(html, fonts);
      },
    },
    writeBundle() {
      for (const page of PAGES) {
        if (!existsSync(join(outDir, page.file))) throw new Error(`the build did not write ${page.file}`);
      }
      for (const alias of NOT_FOUND_ALIASES) {
        mkdirSync(dirname(join(outDir, alias)), { recursive: true });
        copyFileSync(join(outDir, NOT_FOUND_FILE), join(outDir, alias));
      }
    },
  };
}

// @vitest-environment node
// Builds the site into a temporary folder and checks what the shell's asset table relies on.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { build } from 'vite';

import { NOT_FOUND_ALIASES, NOT_FOUND_FILE, PAGES } from './pages';

const root = resolve(import.meta.dirname, '../..');
let outDir = '';
let files: string[] = [];

function walk(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    return statSync(p).isDirectory() ? walk(p) : [relative(outDir, p).split('\\').join('/')];
  });
}

let depDir = '';

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'qm-webui-'));
  depDir = mkdtempSync(join(tmpdir(), 'qm-webui-deps-'));
  // As the shell's build runs it: with the dependency file asked for.
  process.env.QM_UI_DEPFILE = join(depDir, 'dist.d');
  process.env.QM_UI_STAMP = join(depDir, 'dist.stamp');
  try {
    await build({ configFile: join(root, 'vite.config.ts'), logLevel: 'silent', build: { outDir } });
  } finally {
    delete process.env.QM_UI_DEPFILE;
    delete process.env.QM_UI_STAMP;
  }
  files = walk(outDir);
}, 60_000);

afterAll(() => {
  for (const dir of [outDir, depDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('the built site', () => {
  it('has every page and the not-found page under its three names', () => {
    const html = files.filter((f) => f.endsWith('.html')).sort();
    expect(html).toEqual([...PAGES.map((p) => p.file), ...NOT_FOUND_ALIASES].sort());
    const notFound = readFileSync(join(outDir, NOT_FOUND_FILE));
    for (const alias of NOT_FOUND_ALIASES) expect(readFileSync(join(outDir, alias)).equals(notFound)).toBe(true);
  });

  it('holds only file types the shell serves, and no source maps', () => {
    for (const f of files) expect(f).toMatch(/\.(html|js|css|svg|woff2)$/);
    expect(files.filter((f) => f.endsWith('.woff2'))).toHaveLength(10);
    expect(files).toEqual(expect.arrayContaining(['favicon.svg', 'quillmar-logo.svg', 'quillmar-symbol.svg']));
  });

  it('loads scripts as modules from absolute paths and has no inline script', () => {
    for (const f of files.filter((name) => name.endsWith('.html'))) {
      const text = readFileSync(join(outDir, f), 'utf8');
      const scripts = [...text.matchAll(/<script\b([^>]*)>/gi)].map((m) => m[1]);
      for (const attrs of scripts) {
        expect(attrs, f).toMatch(/type="module"/);
        expect(attrs, f).toMatch(/src="\/assets\/[^"]+\.js"/);
      }
      for (const m of text.matchAll(/(?:href|src)="([^"]+)"/g)) {
        const target = m[1];
        expect(target.startsWith('/'), `${f}: ${target}`).toBe(true);
        expect(files, `${f}: ${target}`).toContain(target.slice(1));
      }
    }
    for (const f of files.filter((name) => name.endsWith('.js'))) {
      expect(readFileSync(join(outDir, f), 'utf8'), f).not.toContain('sourceMappingURL');
    }
  });

  it('pre-renders the boot screen on the index page', () => {
    expect(readFileSync(join(outDir, 'index.html'), 'utf8')).toContain('Starting Quillmar…');
    expect(readFileSync(join(outDir, NOT_FOUND_FILE), 'utf8')).toContain('This page could not be found.');
  });
});

describe('the dependency file for the shell\'s build', () => {
  const listed = () => {
    const text = readFileSync(join(depDir, 'dist.d'), 'utf8');
    const [target, deps] = text.split(/:\s/, 2);
    return { target, deps: deps.split(/\s*\\\n\s*|\s+/).filter(Boolean).map((f) => relative(root, f)) };
  };

  it('names the stamp and the pages, modules, style sheets and configuration the build read', () => {
    const { target, deps } = listed();
    expect(target).toBe(join(depDir, 'dist.stamp'));
    expect(deps).toEqual(
      expect.arrayContaining([
        'pages/login/index.html',
        'src/document/shell.ts',
        'src/account/AccountPage.tsx',
        'src/account/AccountPage.css',
        'vite.config.ts',
        'src/config/readBuildSettings.ts',
      ]),
    );
  });

  it('leaves out tests, fakes and installed packages, which no page reads', () => {
    const { deps } = listed();
    expect(deps.filter((f) => /\.test\.|(^|\/)testing[./]|fake|node_modules|^\.\./.test(f))).toEqual([]);
  });
});

describe('the page set', () => {
  it('lists every entry page of pages/ exactly once', () => {
    const pagesDir = join(root, 'pages');
    const walkPages = (dir: string): string[] =>
      readdirSync(dir).flatMap((name) => {
        const p = join(dir, name);
        return statSync(p).isDirectory() ? walkPages(p) : [relative(pagesDir, p).split('\\').join('/')];
      });
    expect(walkPages(pagesDir).sort()).toEqual(PAGES.map((p) => p.file).sort());
  });
});

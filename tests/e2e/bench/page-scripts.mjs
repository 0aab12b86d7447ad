#!/usr/bin/env node
// Per page of a web UI build: the script files its HTML loads up front (entry module and module
// preloads), their bytes, and which of our source folders they carry. Run by hand on a build made
// with source maps (the maps name each chunk's modules):
//   cd desktop-ui && QM_UI_OUT_DIR=/tmp/ui-dist npx vite build --sourcemap
//   node tests/e2e/bench/page-scripts.mjs /tmp/ui-dist [--forbid signin=launcher,offline/replay,library]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

const dist = process.argv[2];
if (!dist) {
  console.error('usage: page-scripts.mjs <dist-folder>');
  process.exit(2);
}

function htmlFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) {
      if (name !== 'assets') out.push(...htmlFiles(p));
    } else if (name.endsWith('.html')) out.push(p);
  }
  return out.sort();
}

function scriptsOf(html) {
  const found = new Set();
  for (const m of html.matchAll(/<script[^>]*\ssrc="([^"]+\.js)"/g)) found.add(m[1]);
  for (const m of html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+\.js)"/g)) found.add(m[1]);
  return [...found];
}

// "src/library/warm.ts" -> "library"; packages as "pkg:react-dom".
function folderOf(source) {
  const pkg = source.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
  if (pkg) return `pkg:${pkg[1]}`;
  const src = source.match(/src\/(.+)$/);
  if (!src) return null;
  const parts = src[1].split('/');
  return parts.length > 1 ? parts[0] : src[1];
}

function modulesOf(file) {
  try {
    const map = JSON.parse(readFileSync(`${file}.map`, 'utf8'));
    return map.sources ?? [];
  } catch {
    return [];
  }
}

const rows = [];
for (const page of htmlFiles(dist)) {
  const html = readFileSync(page, 'utf8');
  let bytes = 0;
  const folders = new Set();
  const modules = new Set();
  for (const s of scriptsOf(html)) {
    const file = join(dist, s.replace(/^\//, ''));
    bytes += statSync(file).size;
    for (const m of modulesOf(file)) {
      modules.add(m);
      const f = folderOf(m);
      if (f) folders.add(f);
    }
  }
  rows.push({ page: relative(dist, page), kb: (bytes / 1024).toFixed(1), folders: [...folders].filter((f) => !f.startsWith('pkg:')).sort(), modules: [...modules] });
}

for (const r of rows) console.log(`${r.page.padEnd(36)} ${r.kb.padStart(7)} KB  ${r.folders.join(' ')}`);

// The sign-in pages carry no launcher, replay or library code.
const signIn = /^(login|register|forgot-password|reset-password|auth\/callback)\b/;
const forbidden = [/src\/launcher\//, /src\/offline\/replay\.ts$/, /src\/library\//];
let bad = 0;
for (const r of rows.filter((x) => signIn.test(x.page))) {
  const hits = r.modules.filter((m) => forbidden.some((f) => f.test(m)));
  if (hits.length) {
    bad++;
    console.log(`\n${r.page} loads: ${hits.map((h) => h.replace(/^.*src\//, 'src/')).join(', ')}`);
  }
}
process.exitCode = bad ? 1 : 0;

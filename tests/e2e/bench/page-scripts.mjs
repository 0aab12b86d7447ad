#!/usr/bin/env node
// Per page of a web UI build: the script files its HTML loads up front (entry module and module
// preloads), their bytes, and which of our source folders they carry; given rules, whether every
// page keeps to them. It reads a build made with source maps (the maps name each chunk's modules):
//   cd desktop-ui && QM_UI_OUT_DIR=/tmp/ui-dist npx vite build --sourcemap
//   node tests/e2e/bench/page-scripts.mjs /tmp/ui-dist [--forbid PAGES=MODULES]... [--own PAGE=MODULE,...]...
// A page is named by its folder ("login", "auth/callback", "index" for the root page, "404" for
// the not-found page), a module by its path below src/ ("offline/replay.ts"), all the modules of
// a folder by the folder with a "/" ("launcher/"); lists are separated by commas.
//   --forbid login,register=launcher/,library/   none of these pages loads any of these up front
//   --own dashboard=a.tsx,games=b.tsx            each page loads its own module up front, none of the others'
// Ends with 1 when a page breaks a rule, and with 2 on a wrong call, a rule naming a page or a
// module the build does not have among them (so that a rule cannot go stale and pass unread).
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

function usage(problem) {
  console.error(`page-scripts.mjs: ${problem}`);
  console.error('usage: page-scripts.mjs <dist-folder> [--forbid PAGES=MODULES]... [--own PAGE=MODULE,...]...');
  process.exit(2);
}

const list = (text) => text.split(',').map((s) => s.trim()).filter(Boolean);

/** `a,b=c,d` -> [[a, b], [c, d]]. */
function pair(text, option) {
  const at = text.indexOf('=');
  if (at <= 0 || at === text.length - 1) usage(`${option} wants PAGES=MODULES, not "${text}"`);
  return [list(text.slice(0, at)), list(text.slice(at + 1))];
}

function parseArgs(args) {
  const call = { dist: null, forbid: [], own: [] };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--forbid' || arg === '--own') {
      const value = args[++i];
      if (value === undefined) usage(`${arg} wants a value`);
      if (arg === '--forbid') {
        const [pages, modules] = pair(value, arg);
        call.forbid.push({ pages, modules });
      } else {
        call.own.push(list(value).map((one) => pair(one, arg)).map(([[page], [module]]) => ({ page, module })));
      }
    } else if (arg.startsWith('--') || call.dist) usage(`unknown argument "${arg}"`);
    else call.dist = arg;
  }
  if (!call.dist) usage('no build folder');
  return call;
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

// "../../src/library/warm.ts" -> "library/warm.ts"; packages as "pkg:react-dom/...".
function moduleName(source) {
  const pkg = source.match(/node_modules\/(.+)$/);
  if (pkg) return `pkg:${pkg[1]}`;
  const src = source.match(/(?:^|\/)src\/(.+)$/);
  return src ? src[1] : null;
}

function modulesOf(file) {
  try {
    return (JSON.parse(readFileSync(`${file}.map`, 'utf8')).sources ?? []).map(moduleName).filter(Boolean);
  } catch {
    return [];
  }
}

// "login/index.html" -> "login", "index.html" -> "index", "404.html" -> "404".
const pageName = (file) => file.replace(/\/index\.html$/, '').replace(/\.html$/, '');
const folderOf = (module) => (module.includes('/') ? module.slice(0, module.indexOf('/')) : module);
const matches = (module, pattern) => (pattern.endsWith('/') ? module.startsWith(pattern) : module === pattern);

const call = parseArgs(process.argv.slice(2));
const { dist } = call;
const pages = [];
const built = new Set();
for (const file of htmlFiles(dist)) {
  let bytes = 0;
  const modules = new Set();
  for (const s of scriptsOf(readFileSync(file, 'utf8'))) {
    const script = join(dist, s.replace(/^\//, ''));
    bytes += statSync(script).size;
    for (const m of modulesOf(script)) modules.add(m);
  }
  pages.push({ file: relative(dist, file), name: pageName(relative(dist, file)), bytes, modules: [...modules] });
}
for (const name of readdirSync(join(dist, 'assets'))) {
  if (name.endsWith('.js')) for (const m of modulesOf(join(dist, 'assets', name))) built.add(m);
}
if (built.size === 0) usage(`no source maps in ${dist}/assets (build with --sourcemap)`);

for (const p of pages) {
  const folders = [...new Set(p.modules.filter((m) => !m.startsWith('pkg:')).map(folderOf))].sort();
  console.log(`${p.file.padEnd(36)} ${(p.bytes / 1024).toFixed(1).padStart(7)} KiB  ${folders.join(' ')}`);
}

const named = (name) => {
  const found = pages.filter((p) => p.name === name);
  if (found.length === 0) usage(`no page "${name}" in ${dist}`);
  return found;
};
const known = (pattern) => {
  if (![...built].some((m) => matches(m, pattern))) usage(`no module "${pattern}" in the build`);
  return pattern;
};

const broken = [];
const loads = (page, pattern) => page.modules.filter((m) => matches(m, pattern));
for (const rule of call.forbid) {
  const patterns = rule.modules.map(known);
  for (const page of rule.pages.flatMap(named)) {
    const hits = patterns.flatMap((pattern) => loads(page, pattern));
    if (hits.length) broken.push(`${page.file} loads ${hits.join(', ')}`);
  }
}
for (const rule of call.own) {
  for (const { page: name, module } of rule) {
    const others = [...new Set(rule.map((r) => known(r.module)).filter((m) => m !== module))];
    for (const page of named(name)) {
      if (!loads(page, known(module)).length) broken.push(`${page.file} does not load its own ${module}`);
      const hits = others.flatMap((pattern) => loads(page, pattern));
      if (hits.length) broken.push(`${page.file} loads ${hits.join(', ')}, which another page has for its own`);
    }
  }
}
for (const line of broken) console.log(`\n${line}`);
process.exitCode = broken.length ? 1 : 0;

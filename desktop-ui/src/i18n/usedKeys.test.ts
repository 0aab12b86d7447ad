// @vitest-environment node
// translate() accepts any string (a missing key shows as itself), so a mistyped key compiles and
// ships as raw text on screen. Every key that the sources name literally must be in the table.
//
// The translator reads only the texts the page has loaded, and texts are loaded by importing
// their file under texts/. A module that names a key of a file it does not import could show the
// bare key on a page that loads the file nowhere else; a module that imports a file it names no
// key of (or a whole group where one object of it has a file) makes every page it is on carry
// texts that page never shows.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import { EN } from './texts.en';

const srcDir = resolve(import.meta.dirname, '..');
const filesDir = resolve(import.meta.dirname, 'texts');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return sourceFiles(p);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

/** What a dotted path of the table leads to: a text, an object of texts, or nothing. */
function nodeAt(path: string): unknown {
  let node: unknown = EN;
  for (const part of path.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return node;
}

const isText = (key: string) => typeof nodeAt(key) === 'string';

/** Literal keys of calls such as t('a.b'), translate("a.b", …). */
function literalKeys(source: string): string[] {
  return [...source.matchAll(/\b(?:t|translate)\(\s*(['"`])([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)\1/g)].map((m) => m[2]);
}

// Comments may quote keys as examples; their text is dropped first ("//" inside a URL is kept).
const stripComments = (text: string) => text.replace(/\/\*[\s\S]*?\*\//g, ' ').replace(/(^|[^:'"`])\/\/.*$/gm, '$1');

/** The objects of the table that have a file of their own, by path ("auth", "account.legal"). */
const TEXT_FILES = readdirSync(filesDir).map((name) => name.replace(/\.ts$/, ''));

/** The file deepest on a path of the table: the smallest one that holds what the path names. */
function fileOf(path: string): string | undefined {
  return TEXT_FILES.filter((f) => path === f || path.startsWith(`${f}.`)).sort((a, b) => b.length - a.length)[0];
}

/**
 * The text files whose keys a module names: string literals that are a key ('auth.login.title')
 * or an object of keys that the code completes ('session.planner'), and heads of templates
 * (`library.group.${g}`).
 */
function namedFiles(source: string): string[] {
  const found = new Set<string>();
  for (const m of stripComments(source).matchAll(/(['"`])([A-Za-z_]\w*(?:\.\w+)*)(\1|\.\$\{)/g)) {
    const [, quote, path, end] = m;
    if (end === quote && !path.includes('.')) continue;
    const file = nodeAt(path) !== undefined ? fileOf(path) : undefined;
    if (file) found.add(file);
  }
  return [...found].sort();
}

/** The text files a module imports (for their effect or for their object). */
function importedFiles(file: string, source: string): string[] {
  const found = new Set<string>();
  for (const m of stripComments(source).matchAll(/(?:^|[;\s])(?:import|export)\s+(?:[^'";]*?\sfrom\s+)?['"](\.[^'"]+)['"]/gm)) {
    const target = resolve(dirname(file), m[1]);
    if (dirname(target) === filesDir) found.add(target.slice(filesDir.length + 1).replace(/\.ts$/, ''));
  }
  return [...found].sort();
}

describe('literal keys in the sources', () => {
  it('finds the keys of t and translate calls, not of other calls', () => {
    expect(literalKeys(`t('nav.online'); translate("app.brandName", { x }); foo('a.b'); t(\`shell.refresh\`)`)).toEqual([
      'nav.online',
      'app.brandName',
      'shell.refresh',
    ]);
  });

  it('are all texts of the table', () => {
    const missing: string[] = [];
    for (const file of sourceFiles(srcDir)) {
      for (const key of literalKeys(readFileSync(file, 'utf8'))) {
        if (!isText(key)) missing.push(`${relative(srcDir, file)}: ${key}`);
      }
    }
    expect(missing).toEqual([]);
  });
});

describe('text files named and imported', () => {
  it.each([
    ['keys in calls and in data', `t('auth.login.title'); const k = { a: "updater.versionReady" };`, ['auth', 'updater']],
    ['a key of an object with a file of its own', `t('account.legal.terms'); t('account.page.title')`, ['account', 'account.legal']],
    ['an object the code completes, and template heads', 'h = \'session.planner\'; t(`library.group.${g}`); t(`calendar.${k}`)', ['calendar', 'library', 'session']],
    ['no other strings', `qmInvoke('app.quit'); log('ui.cache'); open('https://nav.example/x'); const g = 'common';`, []],
    ['no keys in comments', `// t('shell.refresh')\n/* t('nav.online') */`, []],
  ])('%s', (_, source, files) => expect(namedFiles(source)).toEqual(files));

  it('reads the imports of text files, with or without names, and no other imports', () => {
    const file = join(srcDir, 'feature', 'Screen.tsx');
    const source = [
      `import '../i18n/texts/auth';`,
      `import { APP } from '../i18n/texts/app';`,
      `import '../i18n/texts/account.legal';`,
      `import { translate } from '../i18n/translate';`,
      `import './texts/common';`,
      `// import '../i18n/texts/nav';`,
    ].join('\n');
    expect(importedFiles(file, source)).toEqual(['account.legal', 'app', 'auth']);
  });

  it('match in every module of the program', () => {
    const wrong: string[] = [];
    for (const file of sourceFiles(srcDir)) {
      if (file === join(import.meta.dirname, 'texts.en.ts') || dirname(file) === filesDir) continue;
      const source = readFileSync(file, 'utf8');
      const named = namedFiles(source);
      const imported = importedFiles(file, source);
      const missing = named.filter((g) => !imported.includes(g));
      const unused = imported.filter((g) => !named.includes(g));
      if (missing.length) wrong.push(`${relative(srcDir, file)} names keys of texts/${missing.join(', ')} without importing it`);
      if (unused.length) wrong.push(`${relative(srcDir, file)} imports texts/${unused.join(', ')} without naming a key of it`);
    }
    expect(wrong).toEqual([]);
  });
});

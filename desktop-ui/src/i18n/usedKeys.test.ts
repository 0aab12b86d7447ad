// @vitest-environment node
// translate() accepts any string (a missing key shows as itself), so a mistyped key compiles and
// ships as raw text on screen. Every key that the sources name literally must be in the table.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import { EN } from './texts.en';

const srcDir = resolve(import.meta.dirname, '..');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return sourceFiles(p);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

function isText(key: string): boolean {
  let node: unknown = EN;
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) return false;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string';
}

/** Literal keys of calls such as t('a.b'), translate("a.b", …). */
function literalKeys(source: string): string[] {
  return [...source.matchAll(/\b(?:t|translate)\(\s*(['"`])([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)\1/g)].map((m) => m[2]);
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

// What the import checks read from the web UI's sources: the modules, the imports each one makes
// (with their line), and the file an import names. Test files are left out: nothing imports them.
import { readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

export const isSource = (f) => /\.(ts|tsx)$/.test(f) && !/\.test\.(ts|tsx)$/.test(f) && !f.endsWith('.d.ts');

export function listSources(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...listSources(p));
    else if (isSource(p)) out.push(p);
  }
  return out;
}

// Comments are blanked first so that an example in a comment is not read as an import; their line
// breaks stay, so a line number still points at the source.
const blank = (m) => m.replace(/[^\n]/g, ' ');
const stripComments = (text) => text.replace(/\/\*[\s\S]*?\*\//g, blank).replace(/(^|[^:'"`])(\/\/.*)$/gm, (_, a, c) => a + blank(c));

const staticPattern = /(?:^|[;\s])(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;
// import('x') and the type query typeof import('x').
const dynamicPattern = /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

/** Every import of a module's text: { spec, line, dynamic }. Static imports and re-exports, type-only ones too. */
export function importsOf(text) {
  const code = stripComments(text);
  const lineAt = (i) => code.slice(0, i).split('\n').length;
  const found = [];
  for (const m of code.matchAll(staticPattern)) found.push({ spec: m[1], line: lineAt(m.index + m[0].indexOf(m[1])), dynamic: false });
  for (const m of code.matchAll(dynamicPattern)) found.push({ spec: m[1], line: lineAt(m.index), dynamic: true });
  return found.sort((a, b) => a.line - b.line);
}

/**
 * The file a relative import names, or null (packages are outside the graph). With `sourcesOnly`
 * only modules count; otherwise a style sheet or other file named as it stands does too.
 */
export function resolveImport(fromFile, spec, { sourcesOnly = true } = {}) {
  if (!spec.startsWith('.')) return null;
  const base = resolve(dirname(fromFile), spec);
  const candidates = [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')];
  for (const c of candidates) {
    try {
      if (statSync(c).isFile() && (isSource(c) || (!sourcesOnly && c === base))) return c;
    } catch {
      // not this one
    }
  }
  return null;
}

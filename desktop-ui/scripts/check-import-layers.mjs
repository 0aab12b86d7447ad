#!/usr/bin/env node
// Fails when a module of the web UI imports from a layer above its own, or from another folder of
// its layer where the layer's folders keep apart. The layers are the table in src/README.md (one
// row per layer, bottom first, its folders in backticks); a folder of src missing from the table
// fails too, so a new folder is placed before it is used.
//
// Every import counts, dynamic import() included: a lower layer that loads a higher one's code at
// run time still names it and calls it, so it cannot change or be left out without the lower
// layer. Loading later decides what a page carries up front, not which way the code depends; the
// pages split code by loading lower layers lazily, which goes down and is allowed. (The cycle
// check leaves dynamic imports out for that reason: a lazy load closes no circle at start-up.)
// Style sheets count as well. Test files are left out: nothing imports them.
//
// Test code stays out of the program whatever the layers say: the fakes in testing/ and the
// helpers beside the tests (a module that imports the test runner or the testing library) may be
// imported by tests and by each other only. They replace the shell and the service with the test
// runner's mocks.
//
// Usage: node scripts/check-import-layers.mjs [src-folder]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { importsOf, listSources, resolveImport } from './import-graph.mjs';

const here = dirname(fileURLToPath(import.meta.url));
/** The folder of the fakes that tests of every layer use. */
const TEST_FOLDER = 'testing';
/** The test runner and the testing library: only test code imports them. */
const TEST_PACKAGE = /^(vitest|@testing-library\/[^/]+)(\/|$)/;

/** The layers of a README's table, bottom first: { rank, name, folders, together }. */
export function readLayers(readme) {
  const layers = [];
  for (const line of readme.split('\n')) {
    const cells = line.split('|').map((c) => c.trim());
    const head = cells[1]?.match(/^(\d+)\.\s+(.+)$/);
    if (!line.trim().startsWith('|') || !head) continue;
    const folders = [...(cells[2] ?? '').matchAll(/`([^`]+)`/g)].map((m) => m[1]);
    layers.push({ rank: Number(head[1]), name: head[2], folders, together: /^yes\b/i.test(cells[3] ?? '') });
  }
  return layers;
}

/**
 * What breaks the layers under `root`: folders the table does not place (or places twice), imports
 * that go up or across, and program code that imports test code. Each import problem names the
 * file, line and import.
 */
export function findLayerProblems(root, layers, readText = (f) => readFileSync(f, 'utf8')) {
  const layerOf = new Map();
  const problems = [];
  for (const layer of layers) {
    for (const folder of layer.folders) {
      if (layerOf.has(folder)) problems.push(`${folder}: placed in two layers (${layerOf.get(folder).name}, ${layer.name})`);
      else layerOf.set(folder, layer);
    }
  }
  const folders = readdirSync(root).filter((n) => statSync(join(root, n)).isDirectory());
  for (const f of folders) if (!layerOf.has(f)) problems.push(`${f}: a folder in no layer of ${relative(root, join(root, 'README.md'))}`);

  const folderOf = (file) => {
    const rel = relative(root, file);
    return rel.startsWith('..') || !rel.includes(sep) ? null : rel.split(sep)[0];
  };
  const sources = listSources(root);
  const importsByFile = new Map(sources.map((file) => [file, importsOf(readText(file))]));
  const testCode = new Set(
    sources.filter((file) => folderOf(file) === TEST_FOLDER || importsByFile.get(file).some(({ spec }) => TEST_PACKAGE.test(spec))),
  );
  for (const file of sources) {
    const from = folderOf(file);
    const own = layerOf.get(from);
    if (!own) {
      if (!from) problems.push(`${relative(root, file)}: a module outside every folder`);
      continue;
    }
    for (const { spec, line, dynamic } of importsByFile.get(file)) {
      const target = resolveImport(file, spec, { sourcesOnly: false });
      const where = `${relative(root, file)}:${line}: ${dynamic ? 'import()' : 'import'} '${spec}'`;
      if (testCode.has(target) && !testCode.has(file)) problems.push(`${where} brings test code into the program`);
      const to = target && folderOf(target);
      const theirs = to && layerOf.get(to);
      if (!theirs || to === from) continue;
      if (theirs.rank > own.rank) problems.push(`${where} goes up from ${own.name} (${from}) to ${theirs.name} (${to})`);
      else if (theirs.rank === own.rank && !own.together) problems.push(`${where} goes across ${own.name}, from ${from} to ${to}`);
    }
  }
  return problems;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(process.argv[2] ?? join(here, '..', 'src'));
  const layers = readLayers(readFileSync(join(root, 'README.md'), 'utf8'));
  const problems = layers.length ? findLayerProblems(root, layers) : [`${join(root, 'README.md')}: no layer table`];
  if (problems.length === 0) {
    console.log(`import layers: ${layers.length} layers, no import goes up in ${relative(process.cwd(), root) || '.'}`);
  } else {
    for (const p of problems) console.error(p);
    process.exit(1);
  }
}

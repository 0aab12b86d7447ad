#!/usr/bin/env node
// Fails when the web UI's modules import each other in a circle. A circle makes load order
// decide what a module sees at start-up and pulls every module of the circle into each page that
// touches one of them. Static imports and re-exports count, type-only ones too (they tie the
// layers together all the same); dynamic import() does not, as it is where a page splits off code
// it loads later. Test files are left out: nothing imports them.
//
// Usage: node scripts/check-import-cycles.mjs [src-folder]
import { readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { importsOf, listSources, resolveImport } from './import-graph.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(process.argv[2] ?? join(here, '..', 'src'));

export function findCycles(files, readText = (f) => readFileSync(f, 'utf8')) {
  const edges = new Map();
  for (const f of files) {
    const targets = new Set();
    for (const { spec, dynamic } of importsOf(readText(f))) {
      const t = dynamic ? null : resolveImport(f, spec);
      if (t) targets.add(t);
    }
    edges.set(f, [...targets]);
  }
  // Tarjan's strongly connected components, iteratively (deep chains would overflow the stack).
  let index = 0;
  const idx = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const components = [];
  for (const start of files) {
    if (idx.has(start)) continue;
    const work = [[start, 0]];
    idx.set(start, index);
    low.set(start, index++);
    stack.push(start);
    onStack.add(start);
    while (work.length) {
      const frame = work[work.length - 1];
      const [v, i] = frame;
      const next = edges.get(v) ?? [];
      if (i < next.length) {
        frame[1]++;
        const w = next[i];
        if (!idx.has(w)) {
          idx.set(w, index);
          low.set(w, index++);
          stack.push(w);
          onStack.add(w);
          work.push([w, 0]);
        } else if (onStack.has(w)) {
          low.set(v, Math.min(low.get(v), idx.get(w)));
        }
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(v)));
      }
      if (low.get(v) === idx.get(v)) {
        const comp = [];
        let w;
        do {
          w = stack.pop();
          onStack.delete(w);
          comp.push(w);
        } while (w !== v);
        const selfLoop = (edges.get(v) ?? []).includes(v);
        if (comp.length > 1 || selfLoop) components.push(comp.sort());
      }
    }
  }
  return components;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const cycles = findCycles(listSources(root));
  if (cycles.length === 0) {
    console.log(`import cycles: none in ${relative(process.cwd(), root) || '.'}`);
  } else {
    for (const c of cycles) {
      console.error(`import cycle of ${c.length} modules:`);
      for (const f of c) console.error(`  ${relative(root, f)}`);
    }
    process.exit(1);
  }
}

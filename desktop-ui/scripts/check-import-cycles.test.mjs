import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';

import { findCycles } from './check-import-cycles.mjs';

// Each case is a small tree of modules; `cycles` lists the circles expected, by file name.
const cases = [
  {
    name: 'a type-only import closes a circle',
    files: { 'a.ts': "import { b } from './b';", 'b.ts': "import type { A } from './a';" },
    cycles: [['a.ts', 'b.ts']],
  },
  {
    name: 'a re-export through a folder index closes a circle',
    files: { 'api/index.ts': "export { c } from '../c';", 'c.ts': "import { x } from './api';" },
    cycles: [['c.ts', 'index.ts']],
  },
  {
    name: 'a dynamic import and a commented import do not count',
    files: {
      'a.ts': "const later = () => import('./b');\n// import { b } from './b';",
      'b.ts': "import { a } from './a';",
    },
    cycles: [],
  },
  {
    name: 'a chain without a way back is no circle',
    files: { 'a.ts': "import './b';", 'b.ts': "import { c } from './c';", 'c.ts': "import React from 'react';" },
    cycles: [],
  },
];

for (const c of cases) {
  test(c.name, () => {
    const dir = mkdtempSync(join(tmpdir(), 'cycles-'));
    try {
      const paths = Object.entries(c.files).map(([name, text]) => {
        const p = join(dir, name);
        mkdirSync(join(p, '..'), { recursive: true });
        writeFileSync(p, text);
        return p;
      });
      const found = findCycles(paths).map((comp) => comp.map((f) => basename(f)).sort());
      assert.deepEqual(found, c.cycles);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

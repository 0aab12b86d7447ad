import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { findLayerProblems, readLayers } from './check-import-layers.mjs';

// Three layers as the README writes them, bottom first.
const README = `# sources

| layer | folders | its folders use each other |
| --- | --- | --- |
| 1. base | \`shell\` \`i18n\` \`testing\` | yes |
| 2. session | \`auth\` | one folder |
| 3. features | \`library\` \`social\` | no |
`;

// Each case is a small tree of modules under that table; `problems` lists what the check reports.
const cases = [
  {
    name: 'imports down, within a folder and to packages pass',
    files: {
      'shell/bridge.ts': "import { t } from '../i18n/translate';",
      'i18n/translate.ts': "import { bridge } from '../shell/bridge';",
      'auth/session.ts': "import { bridge } from '../shell/bridge';\nimport React from 'react';",
      'library/queries.ts': "import { session } from '../auth/session';\nimport { x } from './x';\nimport('../shell/bridge');",
      'library/x.ts': 'export const x = 1;',
    },
    problems: [],
  },
  {
    name: 'a static import, a type-only import and a re-export going up are named by file, line and import',
    files: {
      'shell/bridge.ts': "import { session } from '../auth/session';\n\nimport type { Entry } from '../library/queries';",
      'i18n/index.ts': "export { queries } from '../library/queries';",
      'auth/session.ts': '',
      'library/queries.ts': '',
    },
    problems: [
      "i18n/index.ts:1: import '../library/queries' goes up from base (i18n) to features (library)",
      "shell/bridge.ts:1: import '../auth/session' goes up from base (shell) to session (auth)",
      "shell/bridge.ts:3: import '../library/queries' goes up from base (shell) to features (library)",
    ],
  },
  {
    name: 'a dynamic import and a type query going up count, a commented one does not',
    files: {
      'auth/session.ts': [
        "// import { warm } from '../library/warm';",
        "type Warm = typeof import('../library/warm');",
        "/* const later = () => import('../library/warm'); */",
        "const load = () => import('../library/warm');",
      ].join('\n'),
      'library/warm.ts': '',
    },
    problems: [
      "auth/session.ts:2: import() '../library/warm' goes up from session (auth) to features (library)",
      "auth/session.ts:4: import() '../library/warm' goes up from session (auth) to features (library)",
    ],
  },
  {
    name: 'a style sheet of a higher layer counts; test files are left out',
    files: {
      'shell/frame.tsx': "import '../library/cards.css';",
      'shell/frame.test.tsx': "import { queries } from '../library/queries';",
      'library/cards.css': '',
      'library/queries.ts': '',
    },
    problems: ["shell/frame.tsx:1: import '../library/cards.css' goes up from base (shell) to features (library)"],
  },
  {
    name: 'folders of a layer that keep apart may not import each other',
    files: { 'library/queries.ts': "import { friends } from '../social/friends';", 'social/friends.ts': '' },
    problems: ["library/queries.ts:1: import '../social/friends' goes across features, from library to social"],
  },
  {
    name: 'program code may not import the fakes in testing/ nor a helper of tests; tests and helpers may',
    files: {
      'testing/fakeApi.ts': "import { vi } from 'vitest';\nimport { bridge } from '../shell/bridge';",
      'testing/fakeShell.ts': "import { fakeApi } from './fakeApi';",
      'shell/bridge.ts': '',
      'library/queries.ts': "import { fakeApi } from '../testing/fakeApi';",
      'auth/session.ts': "\nexport type { FakeShell } from '../testing/fakeShell';",
      'social/harness.tsx': "import { render } from '@testing-library/react';\nimport { fakeApi } from '../testing/fakeApi';",
      'social/friends.ts': "const load = () => import('./harness');",
      'social/friends.test.ts': "import { fakeApi } from '../testing/fakeApi';\nimport { harness } from './harness';",
    },
    problems: [
      "auth/session.ts:2: import '../testing/fakeShell' brings test code into the program",
      "library/queries.ts:1: import '../testing/fakeApi' brings test code into the program",
      "social/friends.ts:1: import() './harness' brings test code into the program",
    ],
  },
  {
    name: 'a folder the table does not place, and a module outside every folder, fail',
    files: { 'widgets/button.tsx': "import { bridge } from '../shell/bridge';", 'shell/bridge.ts': '', 'main.ts': '' },
    problems: ['widgets: a folder in no layer of README.md', 'main.ts: a module outside every folder'],
  },
];

for (const c of cases) {
  test(c.name, () => {
    const dir = mkdtempSync(join(tmpdir(), 'layers-'));
    try {
      writeFileSync(join(dir, 'README.md'), README);
      for (const [name, text] of Object.entries(c.files)) {
        const p = join(dir, name);
        mkdirSync(join(p, '..'), { recursive: true });
        writeFileSync(p, text);
      }
      assert.deepEqual(findLayerProblems(dir, readLayers(README)).sort(), [...c.problems].sort());
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

test('the table is read bottom first, with whether its folders use each other', () => {
  assert.deepEqual(readLayers(README), [
    { rank: 1, name: 'base', folders: ['shell', 'i18n', 'testing'], together: true },
    { rank: 2, name: 'session', folders: ['auth'], together: false },
    { rank: 3, name: 'features', folders: ['library', 'social'], together: false },
  ]);
});

test('a folder placed in two layers fails', () => {
  const twice = `${README}| 4. pages | \`auth\` | yes |\n`;
  const dir = mkdtempSync(join(tmpdir(), 'layers-'));
  try {
    assert.deepEqual(findLayerProblems(dir, readLayers(twice)), ['auth: placed in two layers (session, pages)']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

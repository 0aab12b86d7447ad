// A key missing from the text table shows as the key itself, so every key the sign-in screens
// name in their sources must be in the table.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { translate } from '../i18n/translate';

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return sources(p);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

describe('sign-in texts', () => {
  const here = import.meta.dirname;
  const keys = new Set<string>();
  for (const file of [...sources(here), ...sources(join(here, '../oauth'))]) {
    for (const m of readFileSync(file, 'utf8').matchAll(/\bt\(\s*'([a-zA-Z]+(?:\.[a-zA-Z0-9]+)+)'/g)) keys.add(m[1]);
  }

  it('finds the keys it checks', () => {
    expect(keys.size).toBeGreaterThan(60);
  });

  it.each([...keys].sort())('%s is in the table', (key) => {
    expect(translate(key)).not.toBe(key);
  });
});

// @vitest-environment node
// A screen that reads a key and another that invalidates it only meet when both take the key from
// the table, and an invalidation only reaches what lies below its root.
import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import { qk } from './keys';

const srcDir = resolve(import.meta.dirname, '..');

function programFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return programFiles(p);
    if (!/\.tsx?$/.test(name) || /\.test\.tsx?$/.test(name)) return [];
    // Helpers beside the tests build keys of their own to look into the cache.
    return /from ['"](vitest|@testing-library\/[^'"]+)['"]/.test(readFileSync(p, 'utf8')) ? [] : [p];
  });
}

/** The first parts of every key in the table; a builder's first part does not depend on its arguments. */
function roots(node: unknown): string[] {
  if (Array.isArray(node)) return [String(node[0])];
  if (typeof node === 'function') return roots((node as () => unknown)());
  return Object.values(node as Record<string, unknown>).flatMap(roots);
}

/** Array literals that start with a key's first part, as a key written by hand does. */
function handWrittenKeys(source: string, names: readonly string[]): string[] {
  const alternatives = names.map((n) => n.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|');
  const pattern = new RegExp(`\\[\\s*(['"])(?:${alternatives})\\1\\s*(?:\\]|,[^\\]\\n]*\\]?)`, 'g');
  return [...source.matchAll(pattern)].map((m) => m[0]);
}

describe('query keys', () => {
  it('are all taken from the table in the program', () => {
    const names = [...new Set(roots(qk))];
    expect(handWrittenKeys(`a(['games']); b({ queryKey: ['discord', 'status'] }); c(['dashboard', 'games'])`, names)).toEqual([
      "['games']",
      "['discord', 'status']",
    ]);
    const found = programFiles(srcDir)
      .filter((p) => relative(srcDir, p) !== join('query', 'keys.ts'))
      .flatMap((p) => handWrittenKeys(readFileSync(p, 'utf8'), names).map((hit) => `${relative(srcDir, p)}: ${hit}`));
    expect(found).toEqual([]);
  });

  // What each root is invalidated for must reach every key below it, and nothing beside it.
  const cases: { root: QueryKey; reaches: QueryKey[]; spares: QueryKey[] }[] = [
    {
      root: qk.games.root,
      reaches: [qk.games.library('', 'title', 'asc', false), qk.games.libraryRoot, qk.games.shared('g1'), qk.games.offlineSeed],
      spares: [qk.libraryLaunchKind.root, qk.gameArtworkFiles('g1', null, null, null)],
    },
    { root: qk.games.libraryRoot, reaches: [qk.games.library('halo', 'lastPlayed', 'desc', true)], spares: [qk.games.offlineSeed, qk.games.shared('g1')] },
    {
      root: qk.friends.root,
      reaches: [qk.friends.participantPicker, qk.friends.paginated(0, ''), qk.friends.socialPreview(5)],
      spares: [qk.telemetry.weeklyActivityFriend('u1', 'f1')],
    },
    { root: qk.sessions.root, reaches: [qk.sessions.timeline('u1', ''), qk.sessions.socialPreview('u1', 3)], spares: [qk.friends.root] },
    {
      root: qk.telemetry.root,
      reaches: [qk.telemetry.weeklyActivityFriend('u1', 'f1'), qk.telemetry.weeklyActivityNewSession('u1', ['f1'])],
      spares: [qk.sessions.root],
    },
    { root: qk.libraryLaunchKind.root, reaches: [qk.libraryLaunchKind.entry('ug1', null, 'fp')], spares: [qk.launchInstallState.entry('ug1', null, 'fp')] },
    { root: qk.launchInstallState.root, reaches: [qk.launchInstallState.entry('ug1', 's1', 'fp')], spares: [qk.libraryLaunchKind.entry('ug1', 's1', 'fp')] },
    { root: qk.platforms.root, reaches: [qk.platforms.status, qk.platforms.epicOauthUrl], spares: [qk.steam.app(10)] },
    {
      root: qk.notifications.listRoot,
      reaches: [qk.notifications.list(0), qk.notifications.list(2)],
      spares: [qk.notifications.unreadCount, qk.notifications.preferences],
    },
    { root: qk.discord.status, reaches: [qk.discord.status], spares: [qk.discord.configured, qk.discord.savedChannels, qk.discord.guilds] },
  ];

  it.each(cases.map((c) => [JSON.stringify(c.root), c] as const))('invalidating %s reaches the keys below it only', async (_, { root, reaches, spares }) => {
    const client = new QueryClient();
    for (const key of [...reaches, ...spares]) client.setQueryData(key, 1);
    await client.invalidateQueries({ queryKey: root, refetchType: 'none' });
    const invalidated = (key: QueryKey) => client.getQueryState(key)?.isInvalidated;
    expect(reaches.map(invalidated)).toEqual(reaches.map(() => true));
    expect(spares.map(invalidated)).toEqual(spares.map(() => false));
  });
});

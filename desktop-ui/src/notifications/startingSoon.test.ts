import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { runStartingSoonCheck, type SoonPreferences, type SoonSession, type StartingSoonDeps } from './startingSoon';

const NOW = Date.parse('2026-12-16T10:00:00Z');
const at = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString();

function session(id: string, minutes: number, extra: Partial<SoonSession> = {}): SoonSession {
  return { id, creatorId: 'me', title: null, scheduledAt: at(minutes), game: { title: 'Hades' }, participants: [], ...extra };
}

const PREFS: SoonPreferences = {
  desktopOsEnabled: true,
  startingSoonOffsetMinutes: 15,
  eventChannelPrefs: { sessionStartingSoon: { inApp: true, desktopOs: true } },
};

function deps(sessions: SoonSession[], prefs: SoonPreferences = PREFS, failPosts = 0): StartingSoonDeps & { posts: string[] } {
  const posts: string[] = [];
  let failures = failPosts;
  return {
    posts,
    userId: 'me',
    cachedSessions: () => sessions,
    preferences: async () => prefs,
    post: async (id) => {
      if (failures-- > 0) throw new Error('offline');
      posts.push(id);
    },
    invalidate: () => {},
    now: () => NOW,
    done: new Set(),
  };
}

describe('starting-soon check', () => {
  let bridge: FakeShell;
  beforeEach(() => {
    bridge = installFakeShell();
    bridge.answer('plugin:notification|is_permission_granted', () => true);
  });
  afterEach(() => bridge.uninstall());

  it('posts once per session for the life of the page, with one toast', async () => {
    const d = deps([session('s1', 10)]);
    await runStartingSoonCheck(d);
    await runStartingSoonCheck(d);
    expect(d.posts).toEqual(['s1']);
    const toasts = bridge.calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => c.args?.options);
    expect(toasts).toEqual([{ title: 'Starting soon: Hades', body: 'Your session starts in about 10 minute(s).' }]);
  });

  it('picks only my sessions inside the window', async () => {
    const d = deps([
      session('past', -1),
      session('edge', 15),
      session('late', 16),
      session('guest-accepted', 5, { creatorId: 'x', participants: [{ userId: 'me', status: 'ACCEPTED' }] }),
      session('guest-invited', 5, { creatorId: 'x', participants: [{ userId: 'me', status: 'INVITED' }] }),
      session('guest-declined', 5, { creatorId: 'x', participants: [{ userId: 'me', status: 'DECLINED' }] }),
    ]);
    await runStartingSoonCheck(d);
    expect(d.posts).toEqual(['edge', 'guest-accepted']);
  });

  it.each([
    [15, 10, ['s1']],
    [5, 10, []],
    [5, 5, ['s1']],
  ])('with an offset of %i minutes, a session %i minutes ahead posts %j', async (offset, minutes, posts) => {
    const d = deps([session('s1', minutes)], { ...PREFS, startingSoonOffsetMinutes: offset });
    await runStartingSoonCheck(d);
    expect(d.posts).toEqual(posts);
  });

  it('retries a session whose post failed', async () => {
    const d = deps([session('s1', 10)], PREFS, 1);
    await runStartingSoonCheck(d);
    expect(d.posts).toEqual([]);
    await runStartingSoonCheck(d);
    expect(d.posts).toEqual(['s1']);
  });

  it.each([
    ['both channels off', { ...PREFS, eventChannelPrefs: { sessionStartingSoon: { inApp: false, desktopOs: false } } }, 0, 0],
    ['in-app only', { ...PREFS, eventChannelPrefs: { sessionStartingSoon: { inApp: true, desktopOs: false } } }, 1, 0],
    ['toasts off overall', { ...PREFS, desktopOsEnabled: false }, 1, 0],
  ])('%s', async (_name, prefs, posts, toasts) => {
    const d = deps([session('s1', 1, { game: null, title: 'Raid' })], prefs);
    await runStartingSoonCheck(d);
    expect(d.posts).toHaveLength(posts);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:notification|notify')).toHaveLength(toasts);
  });
});

import { describe, expect, it } from 'vitest';

import {
  filterByStore,
  firstByRecentActivity,
  firstOfGroups,
  formatPlaytime,
  formatRecentActivitySubtitle,
  groupEntries,
  libraryCounterText,
  nextLibraryPageOffset,
  sortByRecentActivity,
  titleGradientHues,
} from './recentActivity';
import { translate } from '../i18n/translate';
import { entry } from './testFixtures';

const NOW = Date.UTC(2026, 2, 1, 12, 0, 0);
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60000;

describe('recent activity order', () => {
  it('launched first (by the later of launch and end), then 2-week playtime, then title ignoring case and accents', () => {
    const list = [
      entry({ userGameId: 'none-b', title: 'beta' }),
      entry({ userGameId: 'weeks', title: 'W', playtime2WeeksMinutes: 30 }),
      entry({ userGameId: 'old-launch-recent-end', title: 'X', lastLaunchedAt: ago(600 * MIN), lastPlayedEndedAt: ago(1 * MIN) }),
      entry({ userGameId: 'none-a', title: 'Álpha' }),
      entry({ userGameId: 'launch', title: 'Y', lastLaunchedAt: ago(5 * MIN), lastPlayedEndedAt: 'not a date' }),
      entry({ userGameId: 'weeks-more', title: 'V', playtime2WeeksMinutes: 90 }),
    ];
    expect(sortByRecentActivity(list).map((e) => e.userGameId)).toEqual([
      'old-launch-recent-end',
      'launch',
      'weeks-more',
      'weeks',
      'none-a',
      'none-b',
    ]);
  });

  it('ties on time fall back to the title', () => {
    const at = ago(MIN);
    const list = [entry({ userGameId: '2', title: 'zeta', lastLaunchedAt: at }), entry({ userGameId: '1', title: 'Eta', lastLaunchedAt: at })];
    expect(sortByRecentActivity(list).map((e) => e.userGameId)).toEqual(['1', '2']);
  });

  it('the first n in that order are those of the whole order, equal entries in their given order', () => {
    // Titles and times repeat, so that ties between entries decide places at the cut.
    const list = Array.from({ length: 40 }, (_, i) =>
      entry({
        userGameId: `g${i}`,
        title: ['beta', 'Alpha', 'álpha', 'Gamma'][i % 4],
        lastLaunchedAt: i % 5 === 0 ? ago((i % 3) * MIN) : null,
        lastPlayedEndedAt: i % 10 === 0 ? 'not a date' : null,
        playtime2WeeksMinutes: i % 7 === 0 ? 30 * (i % 2) : 0,
      }),
    );
    const ids = (xs: readonly { userGameId: string }[]) => xs.map((e) => e.userGameId);
    for (const n of [0, 1, 3, 8, 39, 40, 41]) {
      expect(ids(firstByRecentActivity(list, n)), `first ${n}`).toEqual(ids(sortByRecentActivity(list).slice(0, n)));
    }
    expect(firstByRecentActivity([], 5)).toEqual([]);
  });
});

describe('recent activity text', () => {
  it.each([
    [{ lastLaunchedAt: ago(30000) }, 'Just now'],
    [{ lastLaunchedAt: ago(59 * MIN) }, '59m ago'],
    [{ lastLaunchedAt: ago(25 * 60 * MIN) }, '1d ago'],
    [{ lastLaunchedAt: ago(13 * 1440 * MIN) }, '13d ago'],
    [{ lastLaunchedAt: ago(20 * 1440 * MIN) }, '2w ago'],
    [{ lastLaunchedAt: ago(300 * MIN), lastPlayedEndedAt: ago(120 * MIN) }, '2h ago'],
    [{ lastLaunchedAt: ago(300 * MIN), lastPlayedEndedAt: ago(-120 * MIN) }, '5h ago'],
    [{ lastLaunchedAt: ago(-5 * MIN), playtime2WeeksMinutes: 61 }, '1h 1m in last 2 weeks'],
    [{ lastLaunchedAt: ago(-5 * MIN), genre: ' Action , RPG' }, 'Action'],
    [{ playtimeMinutes: 60 }, '1h total'],
    [{}, null],
  ])('%j → %s', (over, text) => {
    expect(formatRecentActivitySubtitle(entry(over), NOW)).toBe(text);
  });

  it.each([
    [59, '59 min'],
    [60, '1h'],
    [61, '1h 1m'],
    [0, '0 min'],
  ])('playtime %i → %s', (m, text) => expect(formatPlaytime(m)).toBe(text));
});

describe('filters, groups and counter', () => {
  const both = entry({ userGameId: 'both', title: 'Both', steamAppId: 1, epicCatalogId: 'e' });
  const epic = entry({ userGameId: 'epic', title: 'Epic', epicCatalogId: 'e2', genre: 'Puzzle', developers: 'Ann, Bob' });
  const gog = entry({ userGameId: 'gog', title: 'Gog', gogProductId: 5, genre: 'Action' });
  const local = entry({ userGameId: 'local', title: 'Local' });

  it('the epic filter hides a game that also has a Steam id', () => {
    expect(filterByStore([both, epic, gog], 'epic').map((e) => e.userGameId)).toEqual(['epic']);
    expect(filterByStore([both, epic, gog], 'steam').map((e) => e.userGameId)).toEqual(['both']);
  });

  it.each([
    // Store names come from the shared table; the groups are ordered by the names shown.
    [
      'source',
      [
        [`${translate('platforms.storeEpic')} (1)`, ['epic']],
        ['Local (1)', ['local']],
        ['Other platform (1)', ['gog']],
        [`${translate('platforms.storeSteam')} (1)`, ['both']],
      ].sort((a, b) => new Intl.Collator('en').compare(a[0] as string, b[0] as string)),
    ],
    ['genre', [['Action (1)', ['gog']], ['No genre (2)', ['both', 'local']], ['Puzzle (1)', ['epic']]]],
    ['developer', [['Ann (1)', ['epic']], ['Unknown (3)', ['both', 'gog', 'local']]]],
  ] as const)('grouping by %s', (grouping, want) => {
    const groups = groupEntries([both, epic, gog, local], grouping);
    expect(groups.map((g) => [g.heading, g.entries.map((e) => e.userGameId)])).toEqual(want);
  });

  it.each([
    [0, [['Action (1)', []], ['No genre (2)', []]]],
    [1, [['Action (1)', ['gog']], ['No genre (2)', []]]],
    [2, [['Action (1)', ['gog']], ['No genre (2)', ['both']]]],
    [9, [['Action (1)', ['gog']], ['No genre (2)', ['both', 'local']]]],
  ] as const)('the first %i entries of the groups, the headings counting all', (count, want) => {
    const groups = firstOfGroups(groupEntries([both, gog, local], 'genre'), count);
    expect(groups.map((g) => [g.heading, g.entries.map((e) => e.userGameId)])).toEqual(want);
  });

  it.each([
    [3, 10, true, '3 / 10 games'],
    [1, 1, false, '1 game'],
    [0, 0, false, '0 games'],
    [48, 48, false, '48 games'],
  ])('counter %i of %i', (visible, total, filtered, text) => expect(libraryCounterText(visible, total, filtered)).toBe(text));
});

describe('paging', () => {
  const items = (n: number) => Array.from({ length: n }, (_, i) => entry({ userGameId: `u${i}` }));
  it.each([
    ['48 of 48: no second page', { items: items(48), offset: 0, total: 48 }, undefined],
    ['48 of 49: a page at 48', { items: items(48), offset: 0, total: 49 }, 48],
    ['the 49th: done', { items: items(1), offset: 48, total: 49 }, undefined],
    ['an empty page stops', { items: [], offset: 48, total: 100 }, undefined],
  ])('%s', (_name, page, next) => expect(nextLibraryPageOffset(page)).toBe(next));
});

it('gradient hues follow the unsigned title hash', () => {
  // "ab": 97 * 31 + 98 = 3105 → hues 3105 % 360 and 7 * 3105 % 360.
  expect(titleGradientHues('ab')).toEqual([225, 135]);
  // Long titles overflow 32 bits; the hash must stay unsigned so hues are never negative.
  const [h1, h2] = titleGradientHues('The Long Dark Of The Overflowing Hash');
  expect(h1).toBeGreaterThanOrEqual(0);
  expect(h2).toBeGreaterThanOrEqual(0);
});

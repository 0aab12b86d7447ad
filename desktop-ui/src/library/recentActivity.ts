// Ordering and wording of a game's recent activity, shared by the dashboard and the detail dialog.
import type { LibraryEntry } from '../api/libraryEntry';
import '../i18n/texts/common';
import '../i18n/texts/library';
import '../i18n/texts/platforms';
import { translate } from '../i18n/translate';
import type { LibraryPage } from '../offline/library';

function validTime(text: string | null | undefined): number | null {
  if (!text) return null;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : t;
}

function activityRank(e: LibraryEntry): [number, number] {
  const launched = validTime(e.lastLaunchedAt);
  if (e.lastLaunchedAt) {
    const ended = validTime(e.lastPlayedEndedAt);
    return [2, Math.max(launched ?? 0, ended ?? Number.NEGATIVE_INFINITY)];
  }
  const twoWeeks = e.playtime2WeeksMinutes ?? 0;
  if (twoWeeks > 0) return [1, twoWeeks];
  return [0, 0];
}

const titleCollator = new Intl.Collator('en', { sensitivity: 'base' });

interface Ranked {
  e: LibraryEntry;
  r: [number, number];
}

const byRecentActivity = (a: Ranked, b: Ranked) =>
  b.r[0] - a.r[0] || b.r[1] - a.r[1] || titleCollator.compare(a.e.title ?? '', b.e.title ?? '');

export function sortByRecentActivity(entries: readonly LibraryEntry[]): LibraryEntry[] {
  const ranked = entries.map((e) => ({ e, r: activityRank(e) }));
  ranked.sort(byRecentActivity);
  return ranked.map((x) => x.e);
}

/**
 * The first `n` of sortByRecentActivity(entries), without sorting them all: a screen shows a few
 * of a library that may hold thousands, and most entries are then compared once, with the last
 * one kept.
 */
export function firstByRecentActivity(entries: readonly LibraryEntry[], n: number): LibraryEntry[] {
  const kept: Ranked[] = [];
  if (n <= 0) return [];
  for (const e of entries) {
    const x = { e, r: activityRank(e) };
    if (kept.length === n && byRecentActivity(x, kept[n - 1]) >= 0) continue;
    // After every kept entry it does not come before: equal ones keep their given order.
    let lo = 0;
    let hi = kept.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (byRecentActivity(x, kept[mid]) < 0) hi = mid;
      else lo = mid + 1;
    }
    kept.splice(lo, 0, x);
    if (kept.length > n) kept.pop();
  }
  return kept.map((x) => x.e);
}

export function formatPlaytime(minutes: number): string {
  const m = Math.max(0, Math.floor(minutes));
  if (m < 60) return `${m} min`;
  const h = Math.floor(m / 60);
  const rest = m % 60;
  return rest === 0 ? `${h}h` : `${h}h ${rest}m`;
}

export function formatPlaytimeOrDash(minutes: number): string {
  return minutes > 0 ? formatPlaytime(minutes) : '-';
}

function firstListItem(text: string | null | undefined): string | null {
  const first = (text ?? '').split(',')[0].trim();
  return first === '' ? null : first;
}

export function formatRecentActivitySubtitle(e: LibraryEntry, now: number = Date.now()): string | null {
  const launched = validTime(e.lastLaunchedAt);
  if (launched != null && launched <= now) {
    if (now - launched < 60000) return translate('library.recent.justNow');
    const ended = validTime(e.lastPlayedEndedAt);
    const ref = ended != null && ended >= launched && ended <= now ? ended : launched;
    const m = Math.floor((now - ref) / 60000);
    if (m < 1) return translate('library.recent.justNow');
    if (m < 60) return translate('library.recent.minutesAgo', { minutes: m });
    const h = Math.floor(m / 60);
    if (h < 24) return translate('library.recent.hoursAgo', { hours: h });
    const d = Math.floor(h / 24);
    if (d < 14) return translate('library.recent.daysAgo', { days: d });
    return translate('library.recent.weeksAgo', { weeks: Math.floor(d / 7) });
  }
  const twoWeeks = e.playtime2WeeksMinutes ?? 0;
  if (twoWeeks > 0) return `${formatPlaytime(twoWeeks)} in last 2 weeks`;
  const genre = firstListItem(e.genre);
  if (genre) return genre;
  const total = e.playtimeMinutes ?? 0;
  return total > 0 ? `${formatPlaytime(total)} total` : null;
}

export type PrimaryStore = 'steam' | 'epic' | 'gog' | 'xbox' | 'ea' | 'ubisoft' | 'manual';

export function primaryStore(e: LibraryEntry): PrimaryStore {
  if (e.steamAppId != null) return 'steam';
  if (e.epicCatalogId != null) return 'epic';
  if (e.gogProductId != null) return 'gog';
  if (e.xboxTitleId != null) return 'xbox';
  if (e.eaProductId != null) return 'ea';
  if (e.ubisoftSpaceId != null) return 'ubisoft';
  return 'manual';
}

export type StoreFilter = 'all' | 'steam' | 'epic';
export type Grouping = 'none' | 'genre' | 'source' | 'developer';

export function filterByStore(entries: readonly LibraryEntry[], filter: StoreFilter): LibraryEntry[] {
  return filter === 'all' ? [...entries] : entries.filter((e) => primaryStore(e) === filter);
}

function groupName(e: LibraryEntry, grouping: Grouping): string {
  switch (grouping) {
    case 'genre':
      return firstListItem(e.genre) ?? translate('library.group.noGenre');
    case 'developer':
      return firstListItem(e.developers) ?? translate('common.unknown');
    case 'source':
      if (e.steamAppId != null) return translate('platforms.storeSteam');
      if (e.epicCatalogId != null) return translate('platforms.storeEpic');
      if (e.gogProductId != null || e.xboxTitleId != null || e.eaProductId != null || e.ubisoftSpaceId != null)
        return translate('library.group.otherPlatform');
      return translate('library.group.local');
    default:
      return '';
  }
}

export interface EntryGroup {
  heading: string | null;
  entries: LibraryEntry[];
}

export function groupEntries(entries: readonly LibraryEntry[], grouping: Grouping): EntryGroup[] {
  if (grouping === 'none') return [{ heading: null, entries: [...entries] }];
  const groups = new Map<string, LibraryEntry[]>();
  for (const e of entries) {
    const name = groupName(e, grouping);
    const list = groups.get(name);
    if (list) list.push(e);
    else groups.set(name, [e]);
  }
  const collator = new Intl.Collator('en');
  return [...groups.entries()]
    .sort(([a], [b]) => collator.compare(a, b))
    .map(([name, list]) => ({ heading: `${name} (${list.length})`, entries: list }));
}

/** The groups cut to their first `count` entries in all, in group order; headings keep their counts. */
export function firstOfGroups(groups: readonly EntryGroup[], count: number): EntryGroup[] {
  let left = count;
  return groups.map((g) => {
    const entries = g.entries.length <= left ? g.entries : g.entries.slice(0, Math.max(0, left));
    left -= entries.length;
    return entries === g.entries ? g : { ...g, entries };
  });
}

export function libraryCounterText(visible: number, total: number, filtered: boolean): string {
  if (filtered) return translate('library.toolbar.gamesCountFraction', { visible, total });
  if (total === 1) return translate('library.toolbar.gamesCountOne');
  return translate('library.toolbar.gamesCount', { count: total });
}

export const LIBRARY_PAGE_SIZE = 48;

// The offset of the next page, or undefined when the last page reached the total or came back empty.
export function nextLibraryPageOffset(last: LibraryPage): number | undefined {
  const next = last.offset + last.items.length;
  if (last.items.length === 0 || next >= last.total) return undefined;
  return next;
}

// Title hash for a card without artwork: unsigned 32-bit, two hues.
export function titleGradientHues(title: string): [number, number] {
  let hash = 0;
  for (let i = 0; i < title.length; i++) hash = (Math.imul(hash, 31) + title.charCodeAt(i)) >>> 0;
  return [hash % 360, Number((7n * BigInt(hash)) % 360n)];
}

export function titleInitials(title: string): string {
  return title
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((w) => w.charAt(0).toUpperCase())
    .join('');
}

// Dashboard card backgrounds, picked by a signed 32-bit hash of the user game id.
export const CARD_GRADIENTS = [
  'linear-gradient(135deg, #2b3a67, #0f1a36)',
  'linear-gradient(135deg, #4a2c5e, #1b1029)',
  'linear-gradient(135deg, #1f4e4a, #0b2220)',
  'linear-gradient(135deg, #5c3b1e, #24160a)',
  'linear-gradient(135deg, #3d4a1f, #171d0b)',
  'linear-gradient(135deg, #5a2330, #240d13)',
];

export function cardGradientFor(userGameId: string): string {
  let hash = 0;
  for (let i = 0; i < userGameId.length; i++) hash = (Math.imul(hash, 31) + userGameId.charCodeAt(i)) | 0;
  return CARD_GRADIENTS[Math.abs(hash) % CARD_GRADIENTS.length];
}

// The shortlist: how well a shared game suits the group, the suggested order, and the picks.

export const MAX_SHORTLIST = 5;
export const MIN_SHORTLIST = 2;

export interface SharedGame {
  id: string;
  title: string;
  genre?: string | null;
  coverUrl?: string | null;
  storeMaxPlayers?: number | null;
  steamStoreCategories?: Array<{ id?: unknown }> | null;
  epicCategoryPaths?: string[] | null;
}

const ONLINE_COOP = /\bonline|multiplayer|co[\s_-]?op\b/i;
const LOCAL_COOP = /\bsplit[\s_-]*screen|local[\s_-]*coop|couch\b/i;

/** How well a shared game suits a group of `players`: store player count, co-op tags, a cover. */
export function suggestionScore(game: SharedGame, players: number): number {
  let score = 0;
  const max = game.storeMaxPlayers;
  if (typeof max === 'number' && Number.isFinite(max)) {
    if (max >= players) score += 4;
    else if (max >= 2) score += 1;
  }
  const ids = (game.steamStoreCategories ?? [])
    .map((c) => (c && typeof c === 'object' ? c.id : undefined))
    .map((id) => (typeof id === 'number' ? id : typeof id === 'string' && id.trim() !== '' ? Number(id) : NaN))
    .filter((id) => Number.isFinite(id));
  const paths = (game.epicCategoryPaths ?? [])
    .filter((p): p is string => typeof p === 'string')
    .map((p) => p.toLowerCase())
    .filter((p) => p !== '')
    .join(' ');
  if (ids.includes(38) || ONLINE_COOP.test(paths)) score += 2;
  if (ids.includes(39) || LOCAL_COOP.test(paths)) score += 1;
  if (game.coverUrl) score += 1;
  return score;
}

const englishCollator = new Intl.Collator('en');

/** The shared list ordered for a shortlist: best suggestion first, ties by title. */
export function orderForShortlist(games: SharedGame[], players: number): SharedGame[] {
  return games
    .map((g) => ({ g, score: suggestionScore(g, players) }))
    .sort((a, b) => b.score - a.score || englishCollator.compare(a.g.title, b.g.title))
    .map((x) => x.g);
}

/** A tile click on the shortlist: add while there is room, remove when chosen. */
export function toggleShortlist(selected: string[], id: string): string[] {
  if (selected.includes(id)) return selected.filter((x) => x !== id);
  return selected.length < MAX_SHORTLIST ? [...selected, id] : selected;
}

/** The shortlist after the shared list changed: only games still shared, in their order. */
export function keepShared(selected: string[], shared: SharedGame[]): string[] {
  if (shared.length === 0) return selected.length === 0 ? selected : [];
  const ids = new Set(shared.map((g) => g.id));
  const kept = selected.filter((id) => ids.has(id));
  return kept.length === selected.length ? selected : kept;
}

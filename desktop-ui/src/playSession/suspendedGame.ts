// The game whose session a sign-out ended while it ran, kept in the window's session storage
// across the sign-in and launcher pages that follow, for the next user switch of this window.
import { readKey, removeKey, writeKey } from '../auth/storage';
import type { LaunchedEventDetail } from '../library/types';
import type { SuspendedGame } from './playSessionTracker';

const SUSPENDED_GAME_KEY = 'quillmar:suspended-play-session';

export function saveSuspendedGame(userId: string, game: SuspendedGame): void {
  writeKey(SUSPENDED_GAME_KEY, JSON.stringify({ userId, ...game }), 'session');
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isTextOrNull = (v: unknown) => v === null || isText(v);

function readDetail(v: unknown): LaunchedEventDetail | null {
  const d = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  if (!isText(d.userGameId) || !isText(d.source) || !isTextOrNull(d.watchExePath)) return null;
  if (d.pid !== null && !Number.isSafeInteger(d.pid)) return null;
  return {
    userGameId: d.userGameId,
    gameTitle: isText(d.gameTitle) ? d.gameTitle : '',
    source: d.source,
    pid: d.pid as number | null,
    watchExePath: d.watchExePath as string | null,
  };
}

/**
 * The suspended game when `userId` is the user it was suspended for. Any switch to a user takes
 * it: another user's sign-in drops it.
 */
export function takeSuspendedGame(userId: string): SuspendedGame | null {
  const text = readKey(SUSPENDED_GAME_KEY, 'session');
  if (text === null) return null;
  removeKey(SUSPENDED_GAME_KEY, 'session');
  try {
    const saved = JSON.parse(text) as Record<string, unknown>;
    const detail = readDetail(saved.detail);
    if (saved.userId !== userId || !detail) return null;
    const knownExePaths = Array.isArray(saved.knownExePaths) ? saved.knownExePaths.filter(isText) : [];
    const knownPids = Array.isArray(saved.knownPids) ? saved.knownPids.filter((p): p is number => Number.isSafeInteger(p)) : [];
    return { detail, knownExePaths, knownPids };
  } catch {
    return null;
  }
}

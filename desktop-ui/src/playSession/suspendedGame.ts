// The game whose session a sign-out ended while it ran, kept in the window's session storage
// across the sign-in and launcher pages that follow, for the next user switch of this window.
import { readKey, removeKey, writeKey } from '../auth/storage';
import type { SuspendedGame } from './playSessionTracker';
import { readLaunchDetail, readPids, readTexts } from './storedSession';

const SUSPENDED_GAME_KEY = 'quillmar:suspended-play-session';

export function saveSuspendedGame(userId: string, game: SuspendedGame): void {
  writeKey(SUSPENDED_GAME_KEY, JSON.stringify({ userId, ...game }), 'session');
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
    const detail = readLaunchDetail(saved.detail);
    if (saved.userId !== userId || !detail) return null;
    return { detail, knownExePaths: readTexts(saved.knownExePaths), knownPids: readPids(saved.knownPids) };
  } catch {
    return null;
  }
}

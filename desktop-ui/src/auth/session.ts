// Ending a session in the page: tokens, cached user and the user's persisted caches.
import { clearStoredTokens } from './tokenStore';
import { clearPersistedQueryCache, getCachedUser, setCachedUser } from './userCache';

/** Never raises the session-invalidated event, so its own clean-up cannot trigger itself. */
export async function clearSession(userId?: string | null): Promise<void> {
  const id = userId ?? getCachedUser()?.id ?? null;
  await clearStoredTokens({ force: true, notify: false });
  setCachedUser(null);
  clearPersistedQueryCache(id);
}

// Ending a session in the page: tokens, cached user and the user's persisted caches, and what the
// sign-in page then says of a session that ended without the user signing out.
import '../i18n/texts/auth';
import { translate } from '../i18n/translate';
import { REAUTH_MESSAGE_KEY, readKey, writeKey } from './storage';
import { clearStoredTokens } from './tokenStore';
import { clearPersistedQueryCache, getCachedUser, setCachedUser } from './userCache';

/**
 * A session that ended without the user signing out (the service refused it): the sign-in page
 * says so. A more telling message already stored (an incomplete refresh token) is kept.
 */
export function noteSessionEnded(): void {
  if (readKey(REAUTH_MESSAGE_KEY, 'session') === null) writeKey(REAUTH_MESSAGE_KEY, translate('auth.reauth.sessionEnded'), 'session');
}

/** Never raises the session-invalidated event, so its own clean-up cannot trigger itself. */
export async function clearSession(userId?: string | null): Promise<void> {
  const id = userId ?? getCachedUser()?.id ?? null;
  await clearStoredTokens({ force: true, notify: false });
  setCachedUser(null);
  clearPersistedQueryCache(id);
}

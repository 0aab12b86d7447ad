// The start-up check of the sign-in state: the cached user at once, then the tokens from the
// shell, the offline grace, a refresh when needed and GET /auth/me.
import { useEffect } from 'react';

import { api, isAuthFailure } from '../api';
import { switchOfflineUser } from '../offline/shellStore';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import type { AuthCacheRef, AuthQueryCache, AuthSetters } from './authTypes';
import { ensureLastAuthOkForExistingSession, isOfflineGraceExpired, isWithinOfflineGrace } from './grace';
import { refreshSessionOnStartup } from './refresh';
import { clearSession, noteSessionEnded } from './session';
import { afterSignIn } from './signInHooks';
import {
  clearStoredTokens,
  getRefreshToken,
  getToken,
  initAuthTokenStorage,
  reloadTokensFromSecureStore,
  resetAuthTokenStorage,
} from './tokenStore';
import { setCachedUser, getCachedUser, toAuthUser, type AuthUser } from './userCache';
import { settleSession } from './useAuthSession';

const LIST_KEYS = [qk.games.root, qk.friends.root, qk.sessions.root] as const;

export function invalidateSignedInLists(cache: AuthQueryCache | undefined): void {
  for (const key of LIST_KEYS) void cache?.invalidateQueries({ queryKey: key });
}

// The first bootstrap of a page in the shell reads the tokens fresh from the shell.
let firstBootstrapOfPage = true;

/** GET /auth/me and what its outcome means for the shown user. */
export async function checkSignedInUser(s: AuthSetters, alive: () => boolean): Promise<void> {
  try {
    const res = await api.get('/auth/me');
    // The answer is shown as the service sent it (the screens' error boundary covers a bad
    // member); the shape check guards only what is read back from storage.
    const data = res.data as Partial<AuthUser> | null;
    const user = toAuthUser(data) ?? (data && typeof data === 'object' && typeof data.id === 'string' ? (data as AuthUser) : null);
    if (!alive()) return;
    if (user) {
      s.setUser(user);
      setCachedUser(user);
    }
  } catch (e) {
    if (!alive()) return;
    if (isAuthFailure(e)) {
      if (isWithinOfflineGrace() && getRefreshToken()) return;
      // The service refused the session the page had: the sign-in page says so.
      noteSessionEnded();
      await clearSession();
      if (!alive()) return;
      s.setUser(null);
      s.setTokenState(null);
    }
    // Unreachable or transient: keep showing the cached user.
  }
}

export async function runAuthBootstrap(s: AuthSetters, alive: () => boolean, cache: AuthQueryCache | undefined): Promise<void> {
  const cached = getCachedUser();
  // The session of the user shown ends here: the sign-in page says so.
  const signOutState = async () => {
    if (cached) noteSessionEnded();
    await clearSession();
    if (!alive()) return;
    s.setUser(null);
    s.setTokenState(null);
  };
  try {
    if (cached) s.setUser(cached);
    if (isShellWebview() && firstBootstrapOfPage) {
      firstBootstrapOfPage = false;
      // A load already running was started by this page and reads the shell afresh; dropping it
      // would read (and move legacy tokens) twice.
      resetAuthTokenStorage({ keepLoadInProgress: true });
    }
    await initAuthTokenStorage();
    if (!alive()) return;
    if (isOfflineGraceExpired()) {
      await clearStoredTokens({ force: true });
      await signOutState();
      return;
    }
    const hasTokens = () => !!getToken() || !!getRefreshToken();
    ensureLastAuthOkForExistingSession(hasTokens());
    s.setTokenState(getToken());
    if (!hasTokens()) {
      await reloadTokensFromSecureStore();
      if (!alive()) return;
      if (!hasTokens()) {
        if (cached) await signOutState();
        return;
      }
    }
    const ok = await refreshSessionOnStartup();
    if (!alive()) return;
    s.setTokenState(getToken());
    if (!hasTokens()) {
      if (cached) await signOutState();
      return;
    }
    if (!ok && !getToken() && !isWithinOfflineGrace()) {
      await signOutState();
      return;
    }
    await checkSignedInUser(s, alive);
    if (!alive()) return;
    if (getToken()) {
      const id = getCachedUser()?.id;
      if (id) {
        await switchOfflineUser(id);
        // The warm-up's own requests wait for the gate this bootstrap opens: never wait for it here.
        afterSignIn(id);
      }
      invalidateSignedInLists(cache);
    }
  } finally {
    if (alive()) settleSession(s);
  }
}

/** Runs the bootstrap once per mount; an unmounted provider's bootstrap sets no more state. */
export function useAuthBootstrap(setters: AuthSetters, cacheRef: AuthCacheRef): void {
  useEffect(() => {
    let mounted = true;
    void runAuthBootstrap(setters, () => mounted, cacheRef.current);
    return () => {
      mounted = false;
    };
  }, [setters, cacheRef]);
}

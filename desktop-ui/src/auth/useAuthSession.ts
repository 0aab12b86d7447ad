// The session state every screen reads (user, token, loading, session ready) and the clean-up
// after the session was declared invalid.
import { useEffect, useMemo, useState } from 'react';

import { markAuthSessionReady } from '../api';
import { switchOfflineUser } from '../offline/shellStore';
import { ensureOfflineSynced } from './offlineSync';
import type { AuthSessionState, AuthSetters } from './authTypes';
import { clearSession } from './session';
import { afterSignOut } from './signInHooks';
import { SESSION_INVALIDATED_EVENT } from './tokenStore';
import { getCachedUser, type AuthUser } from './userCache';

/** The end of every bootstrap, sign-in and sign-out: the gate opens and the state is settled. */
export function settleSession(s: AuthSetters): void {
  markAuthSessionReady();
  s.setSessionReady(true);
  s.setLoading(false);
}

export function useAuthSession(): { state: AuthSessionState; setters: AuthSetters } {
  const [user, setUser] = useState<AuthUser | null>(() => getCachedUser());
  const [token, setTokenState] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [sessionReady, setSessionReady] = useState(false);
  const setters = useMemo<AuthSetters>(() => ({ setUser, setTokenState, setLoading, setSessionReady }), []);

  // Once per event; clearSession raises no event, so the clean-up never triggers itself.
  useEffect(() => {
    const onInvalidated = () => {
      void (async () => {
        const id = getCachedUser()?.id ?? null;
        await ensureOfflineSynced();
        await switchOfflineUser(null);
        await clearSession(id);
        setters.setTokenState(null);
        setters.setUser(null);
        afterSignOut();
        settleSession(setters);
      })();
    };
    window.addEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
    return () => window.removeEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
  }, [setters]);

  const state = useMemo<AuthSessionState>(() => ({ user, token, loading, sessionReady }), [user, token, loading, sessionReady]);
  return { state, setters };
}

// The session state every screen reads (user, token, loading, session ready), and the end of a
// session: at sign-out and after the session was declared invalid.
import { useEffect, useMemo, useState } from 'react';

import { markAuthSessionReady } from '../api';
import { switchOfflineUser } from '../offline/shellStore';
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

/**
 * The end of the session on this page: what the offline queue holds goes out first, then the
 * user's offline store and tokens are let go, the sign-out hooks run and the state settles signed
 * out.
 */
export async function endSession(s: AuthSetters): Promise<void> {
  const id = getCachedUser()?.id ?? null;
  // Loaded when a sign-out needs it: the sign-in pages carry none of the replay code up front.
  const replay = await import('../offline/replay');
  await replay.ensureOfflineSynced();
  await switchOfflineUser(null);
  await clearSession(id);
  afterSignOut();
  s.setTokenState(null);
  s.setUser(null);
  settleSession(s);
}

export function useAuthSession(): { state: AuthSessionState; setters: AuthSetters } {
  const [user, setUser] = useState<AuthUser | null>(() => getCachedUser());
  const [token, setTokenState] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [sessionReady, setSessionReady] = useState(false);
  const setters = useMemo<AuthSetters>(() => ({ setUser, setTokenState, setLoading, setSessionReady }), []);

  // Once per event; clearSession raises no event, so the clean-up never triggers itself.
  useEffect(() => {
    const onInvalidated = () => void endSession(setters);
    window.addEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
    return () => window.removeEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
  }, [setters]);

  const state = useMemo<AuthSessionState>(() => ({ user, token, loading, sessionReady }), [user, token, loading, sessionReady]);
  return { state, setters };
}

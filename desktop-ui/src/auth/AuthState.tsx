// The signed-in state every screen reads: the user, the access token, whether the start-up check
// is still running and whether the session has settled, with sign-in, sign-out and their clean-up.
// The provider puts together the session state, the start-up bootstrap and the actions.
import { createContext, useContext, useEffect, useMemo, useRef, type ReactNode } from 'react';

import type { AuthCacheRef, AuthQueryCache, AuthState } from './authTypes';
import { loadPersistedQueryCache, savePersistedQueryCache } from './queryPersistence';
import { useAuthActions } from './useAuthActions';
import { useAuthBootstrap } from './useAuthBootstrap';
import { useAuthSession } from './useAuthSession';
import { getCachedUser } from './userCache';

// The copy is saved once the cache has been still this long: a page's start changes it many times
// over, and a save that holds a large library is long work that would hold up the first screen.
const PERSIST_DELAY_MS = 1000;
// A cache that keeps changing is saved at least this often.
const PERSIST_MAX_WAIT_MS = 5000;

const AuthContext = createContext<AuthState | null>(null);

export function useAuth(): AuthState {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}

/** The per-user copy of the query cache in local storage, kept while a user is known. */
function usePersistedQueryCache(userId: string | null, cacheRef: AuthCacheRef): void {
  useEffect(() => {
    const cache = cacheRef.current;
    if (!userId || !cache?.snapshot || !cache.restore || !cache.subscribe) return;
    const saved = loadPersistedQueryCache(userId);
    if (saved) cache.restore(saved);
    let timer: ReturnType<typeof setTimeout> | null = null;
    let firstChange: number | null = null;
    const save = () => {
      timer = null;
      firstChange = null;
      // A sign-out in between has removed the copy; do not write it back.
      if (getCachedUser()?.id === userId) savePersistedQueryCache(userId, cache.snapshot!());
    };
    const unsubscribe = cache.subscribe(() => {
      const now = Date.now();
      firstChange ??= now;
      if (timer) clearTimeout(timer);
      timer = setTimeout(save, Math.max(0, Math.min(PERSIST_DELAY_MS, firstChange + PERSIST_MAX_WAIT_MS - now)));
    });
    return () => {
      unsubscribe();
      if (timer) clearTimeout(timer);
    };
  }, [userId, cacheRef]);
}

export function AuthProvider({ children, queryCache }: { children: ReactNode; queryCache?: AuthQueryCache }) {
  const cacheRef = useRef(queryCache);
  cacheRef.current = queryCache;
  const { state, setters } = useAuthSession();
  useAuthBootstrap(setters, cacheRef);
  const actions = useAuthActions(setters, cacheRef);
  usePersistedQueryCache(state.user?.id ?? null, cacheRef);

  const value = useMemo<AuthState>(() => ({ ...state, ...actions }), [state, actions]);
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

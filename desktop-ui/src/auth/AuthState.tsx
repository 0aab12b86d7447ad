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

const PERSIST_DELAY_MS = 1000;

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
    const save = () => {
      timer = null;
      // A sign-out in between has removed the copy; do not write it back.
      if (getCachedUser()?.id === userId) savePersistedQueryCache(userId, cache.snapshot!());
    };
    const unsubscribe = cache.subscribe(() => {
      timer ??= setTimeout(save, PERSIST_DELAY_MS);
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

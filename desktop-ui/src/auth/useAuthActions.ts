// Sign-in, registration, Discord sign-in, sign-out and the user refresh. Every sign-in ends in
// applyOAuthSession.
import { useCallback, useMemo } from 'react';

import { api } from '../api';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/auth';
import { translate } from '../i18n/translate';
import { switchOfflineUser } from '../offline/shellStore';
import type { AuthActions, AuthCacheRef, AuthSetters, CheckedSignInAnswer } from './authTypes';
import { markLastAuthOk } from './grace';
import { afterSignIn } from './signInHooks';
import { MIN_REFRESH_TOKEN_LENGTH, getToken, setToken } from './tokenStore';
import { checkSignedInUser, invalidateSignedInLists } from './useAuthBootstrap';
import { endSession, settleSession } from './useAuthSession';
import { clearPersistedQueryCache, getCachedUser, setCachedUser, toAuthUser, type AuthUser } from './userCache';

const log = createLogger('ui.auth');

/** The Discord sign-in flow, handed in by the root of the sign-in pages; it answers the service's sign-in answer. */
export type DiscordSignIn = (options?: unknown) => Promise<unknown>;
let discordSignIn: DiscordSignIn | null = null;
export function setDiscordSignIn(fn: DiscordSignIn | null): void {
  discordSignIn = fn;
}

export function normalizeAuthResponse(answer: unknown): CheckedSignInAnswer {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const pick = (x: unknown, y: unknown) => (typeof x === 'string' && x.trim() ? x.trim() : typeof y === 'string' ? y.trim() : '');
  const accessToken = pick(a.accessToken, a.access_token);
  const refreshToken = pick(a.refreshToken, a.refresh_token);
  if (!accessToken || !refreshToken) throw new Error(translate('auth.discord.oauth.missingTokens'));
  return { accessToken, refreshToken, user: a.user as AuthUser };
}

export function useAuthActions(setters: AuthSetters, cacheRef: AuthCacheRef): AuthActions {
  const applyOAuthSession = useCallback(
    async (answer: unknown) => {
      const normalized = normalizeAuthResponse(answer);
      const previousId = getCachedUser()?.id ?? null;
      log.info('auth_response_tokens', {
        accessLength: normalized.accessToken.length,
        refreshLength: normalized.refreshToken.length,
        minRefreshLength: MIN_REFRESH_TOKEN_LENGTH,
      });
      await setToken(normalized.accessToken, normalized.refreshToken);
      markLastAuthOk();
      const signedIn = toAuthUser(normalized.user) ?? (normalized.user as AuthUser);
      setters.setTokenState(getToken());
      setters.setUser(signedIn);
      setCachedUser(signedIn);
      await switchOfflineUser(signedIn?.id ?? null);
      if (previousId && previousId !== signedIn?.id) {
        clearPersistedQueryCache(previousId);
        cacheRef.current?.clear();
      }
      settleSession(setters);
      if (signedIn?.id) afterSignIn(signedIn.id);
      invalidateSignedInLists(cacheRef.current);
    },
    [setters, cacheRef],
  );

  const login = useCallback<AuthActions['login']>(
    async (email, password, options = {}) => {
      const body: Record<string, unknown> = { email, password };
      if (options.captchaToken) body.captchaToken = options.captchaToken;
      const res = await api.post('/auth/login', body);
      await applyOAuthSession(res.data);
    },
    [applyOAuthSession],
  );

  const register = useCallback<AuthActions['register']>(
    async (email, password, displayName, options = {}) => {
      const body: Record<string, unknown> = { email, password, displayName };
      if (options.friendInviteToken) body.friendInviteToken = options.friendInviteToken;
      if (options.captchaToken) body.captchaToken = options.captchaToken;
      const res = await api.post<Record<string, unknown>>('/auth/register', body);
      if (res.data?.needsEmailConfirmation === true) {
        const message = typeof res.data.message === 'string' ? res.data.message : undefined;
        return { needsEmailConfirmation: true, message };
      }
      await applyOAuthSession(res.data);
      return { needsEmailConfirmation: false };
    },
    [applyOAuthSession],
  );

  const loginWithDiscord = useCallback<AuthActions['loginWithDiscord']>(
    async (options) => {
      try {
        if (!discordSignIn) throw new Error('Discord sign-in is not available');
        await applyOAuthSession(await discordSignIn(options));
      } finally {
        settleSession(setters);
      }
    },
    [applyOAuthSession, setters],
  );

  const logout = useCallback(() => endSession(setters), [setters]);

  const refreshUser = useCallback(() => checkSignedInUser(setters, () => true), [setters]);

  return useMemo(
    () => ({ refreshUser, login, loginWithDiscord, applyOAuthSession, register, logout }),
    [refreshUser, login, loginWithDiscord, applyOAuthSession, register, logout],
  );
}

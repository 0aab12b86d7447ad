// Token refresh: one at a time for the whole page, three attempts, and the rules for when an
// expiring or expired session still counts as usable.
import { api, apiPlain } from '../api/client';
import { isHttpError, type ApiResponse } from '../api/http';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/api';
import { translate } from '../i18n/translate';
import { markLastAuthOk } from './grace';
import { isAccessTokenExpired, isAccessTokenExpiring } from './jwt';
import { noteSessionEnded } from './session';
import {
  MIN_REFRESH_TOKEN_LENGTH,
  REAUTH_REASON_INVALID_REFRESH_LENGTH,
  clearStoredTokens,
  getRefreshToken,
  getToken,
  initAuthTokenStorage,
  isRefreshTokenLengthValid,
  reloadTokensFromSecureStore,
  requestSessionReauth,
  resetAuthTokenStorage,
  writeStoredTokens,
} from './tokenStore';

export type RefreshResult =
  | { ok: true; accessToken: string }
  | { ok: false; reason: 'no_refresh' | 'invalid_session' | 'transient' };

export const REFRESH_ATTEMPT_DELAYS_MS = [0, 1500, 4000] as const;

const log = createLogger('ui.auth');

let inFlight: Promise<RefreshResult> | null = null;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The stored refresh token, read once more from the shell when the page has none. */
async function currentRefreshToken(): Promise<string> {
  let refresh = getRefreshToken()?.trim() ?? '';
  if (!refresh) {
    await reloadTokensFromSecureStore();
    refresh = getRefreshToken()?.trim() ?? '';
  }
  return refresh;
}

async function runRefresh(): Promise<RefreshResult> {
  await initAuthTokenStorage();
  const refresh = await currentRefreshToken();
  if (!refresh) return { ok: false, reason: 'no_refresh' };
  if (!isRefreshTokenLengthValid(refresh)) {
    log.warn(
      'token_refresh_invalid_refresh_length',
      { refreshLength: refresh.length, minRefreshLength: MIN_REFRESH_TOKEN_LENGTH },
      'QM-UI-AUTH-001',
    );
    await requestSessionReauth(REAUTH_REASON_INVALID_REFRESH_LENGTH, refresh.length);
    return { ok: false, reason: 'invalid_session' };
  }
  let lastCode: string | undefined;
  for (const delay of REFRESH_ATTEMPT_DELAYS_MS) {
    if (delay > 0) await sleep(delay);
    let res: ApiResponse<{ accessToken?: unknown; refreshToken?: unknown }>;
    try {
      res = await apiPlain.post('/auth/refresh', { refreshToken: refresh });
    } catch (e) {
      const status = isHttpError(e) ? e.response?.status : undefined;
      if (status === 400 || status === 401 || status === 403) {
        // The session is over without the user signing out: the sign-in page says so.
        noteSessionEnded();
        await clearStoredTokens({ force: true });
        log.warn('token_refresh_invalid_session', { status }, 'QM-UI-AUTH-001');
        return { ok: false, reason: 'invalid_session' };
      }
      if (!isHttpError(e)) throw e;
      lastCode = e.code;
      continue;
    }
    const accessToken = typeof res.data?.accessToken === 'string' ? res.data.accessToken.trim() : '';
    const newRefresh = typeof res.data?.refreshToken === 'string' ? res.data.refreshToken : null;
    try {
      // An answer without an access token clears the session like a refused refresh.
      await writeStoredTokens(accessToken, newRefresh);
    } catch {
      // The shell could not store the new tokens: the write has already signed the user out.
      return { ok: false, reason: 'invalid_session' };
    }
    if (!accessToken) return { ok: false, reason: 'invalid_session' };
    markLastAuthOk();
    return { ok: true, accessToken };
  }
  log.warn('token_refresh_transient', { code: lastCode, attempts: REFRESH_ATTEMPT_DELAYS_MS.length }, 'QM-UI-AUTH-002');
  return { ok: false, reason: 'transient' };
}

export function synchronizedRefresh(): Promise<RefreshResult> {
  inFlight ??= runRefresh().finally(() => {
    inFlight = null;
  });
  return inFlight;
}

type FailedReason = Extract<RefreshResult, { ok: false }>['reason'];

/**
 * What both session checks share: no token is no session and a fresh access token is one;
 * otherwise the refresh token decides, `withoutRefresh` when there is none and `afterFailure`
 * when the refresh failed.
 */
async function checkSession(
  withoutRefresh: (access: string | null) => Promise<boolean>,
  afterFailure: (reason: FailedReason, access: string | null) => boolean,
): Promise<boolean> {
  await initAuthTokenStorage();
  const access = getToken();
  if (!access && !getRefreshToken()) return false;
  if (access && !isAccessTokenExpiring(access)) return true;
  if (!(await currentRefreshToken())) return withoutRefresh(access);
  const result = await synchronizedRefresh();
  return result.ok || afterFailure(result.reason, access);
}

const stillValid = (access: string | null) => !!access && !isAccessTokenExpired(access);

/** True when the page has a usable session, refreshing it first when it is about to expire. */
export function refreshSessionIfNeeded(): Promise<boolean> {
  return checkSession(
    async (access) => {
      if (isAccessTokenExpired(access)) await clearStoredTokens({ force: false });
      return false;
    },
    (reason, access) => reason === 'transient' && stillValid(access),
  );
}

export function refreshSessionOnStartup(): Promise<boolean> {
  return checkSession(
    () => refreshSessionIfNeeded(),
    (reason, access) => reason !== 'invalid_session' && (reason === 'transient' || stillValid(access)),
  );
}

/** Makes sure the service accepts our session before an account link. */
export async function ensureApiSession(): Promise<void> {
  const expired = () => new Error(translate('api.sessionExpired'));
  if (!(await refreshSessionIfNeeded())) {
    resetAuthTokenStorage();
    if (!(await refreshSessionIfNeeded())) throw expired();
  }
  try {
    await api.get('/auth/me');
  } catch (e) {
    if (!isHttpError(e) || e.response?.status !== 401) throw e;
    if (!getRefreshToken()) throw expired();
    const result = await synchronizedRefresh();
    if (!result.ok) throw expired();
    await api.get('/auth/me');
  }
}

/** The periodic session check of the page: load the tokens, refresh them when about to expire. */
export async function sessionKeeperCheck(): Promise<void> {
  await initAuthTokenStorage();
  await refreshSessionIfNeeded();
}

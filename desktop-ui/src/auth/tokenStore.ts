// The page's copy of the access and refresh tokens. Inside the shell the tokens live only in the
// shell's sealed storage; tokens that older builds left in local storage are moved there once.
// In a plain browser the two local-storage keys are the store.
import { qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/api';
import '../i18n/texts/auth';
import { translate } from '../i18n/translate';
import { isShellWebview } from '../shell/bridge';
import { clearLastAuthOk, isWithinOfflineGrace } from './grace';
import {
  LEGACY_ACCESS_KEY,
  LEGACY_REFRESH_KEY,
  REAUTH_MESSAGE_KEY,
  readKey,
  removeKey,
  writeKey,
} from './storage';

export const MIN_REFRESH_TOKEN_LENGTH = 10;
export const SESSION_INVALIDATED_EVENT = 'quillmar:session-invalidated';
export const REAUTH_REASON_INVALID_REFRESH_LENGTH = 'invalid_refresh_length';

const log = createLogger('ui.auth');

export class SecureTokenStorageError extends Error {
  constructor(cause: unknown) {
    const own = cause instanceof Error ? cause.message : typeof cause === 'string' ? cause : '';
    super(own.trim() ? own : translate('api.credentialsStoreFailed'));
    this.name = 'SecureTokenStorageError';
  }
}

let accessToken: string | null = null;
let refreshToken: string | null = null;
let loaded = false;
let loading: Promise<void> | null = null;

function clean(token: string | null | undefined): string | null {
  const t = typeof token === 'string' ? token.trim() : '';
  return t ? t : null;
}

export function isRefreshTokenLengthValid(token: string | null | undefined): boolean {
  return (clean(token)?.length ?? 0) >= MIN_REFRESH_TOKEN_LENGTH;
}

export function getToken(): string | null {
  return accessToken;
}

export function getRefreshToken(): string | null {
  return refreshToken;
}

function logSnapshot(op: string): void {
  const refreshLength = refreshToken?.length ?? 0;
  if (refreshLength > 0 && !isRefreshTokenLengthValid(refreshToken)) {
    log.warn('refresh_token_length_below_minimum', { op, refreshLength, minRefreshLength: MIN_REFRESH_TOKEN_LENGTH });
  } else {
    log.info('auth_tokens_snapshot', { op, hasAccess: !!accessToken, refreshLength });
  }
}

function removeLegacyKeys(): void {
  removeKey(LEGACY_ACCESS_KEY);
  removeKey(LEGACY_REFRESH_KEY);
}

export function dispatchSessionInvalidated(): void {
  window.dispatchEvent(new Event(SESSION_INVALIDATED_EVENT));
}

/** Refresh token first: an access token must never be stored without the refresh that renews it. */
async function secureWrite(access: string, refresh: string | null): Promise<void> {
  const r = clean(refresh);
  if (r) await qmInvoke('auth_set_refresh_token', { token: r });
  else await qmInvoke('auth_clear_refresh_token');
  await qmInvoke('auth_set_token', { token: access });
  removeLegacyKeys();
}

async function load(): Promise<void> {
  if (!isShellWebview()) {
    accessToken = clean(readKey(LEGACY_ACCESS_KEY));
    refreshToken = clean(readKey(LEGACY_REFRESH_KEY));
    loaded = true;
    return;
  }
  let shellAccess: string | null;
  try {
    shellAccess = await qmInvoke<string | null>('auth_get_token');
  } catch {
    // The shell cannot read its store: keep working with what the page still has, unmoved.
    accessToken = clean(readKey(LEGACY_ACCESS_KEY));
    refreshToken = clean(readKey(LEGACY_REFRESH_KEY));
    if (accessToken) log.warn('secure_store_read_failed_using_legacy_memory', { errorCode: 'QM-UI-AUTH-013' });
    loaded = true;
    return;
  }
  let shellRefresh: string | null = null;
  try {
    shellRefresh = await qmInvoke<string | null>('auth_get_refresh_token');
  } catch {
    shellRefresh = null;
  }
  if (typeof shellAccess === 'string' && shellAccess !== '') {
    accessToken = shellAccess;
    refreshToken = clean(shellRefresh);
    logSnapshot('read_keychain');
    removeLegacyKeys();
    loaded = true;
    return;
  }
  const legacyAccess = clean(readKey(LEGACY_ACCESS_KEY));
  const legacyRefresh = clean(readKey(LEGACY_REFRESH_KEY));
  if (legacyAccess) {
    log.info('legacy_token_migrated_from_local_storage', { errorCode: 'QM-UI-AUTH-010' });
    accessToken = legacyAccess;
    refreshToken = legacyRefresh;
    try {
      await secureWrite(legacyAccess, legacyRefresh);
    } catch {
      log.warn('legacy_migration_to_secure_store_failed', { errorCode: 'QM-UI-AUTH-012' });
    }
    logSnapshot('read_legacy');
  } else {
    accessToken = null;
    refreshToken = null;
    // A refresh token left without its access token is never used: do not keep it in the clear.
    removeLegacyKeys();
  }
  loaded = true;
}

export function initAuthTokenStorage(): Promise<void> {
  if (loaded) return Promise.resolve();
  loading ??= load().finally(() => {
    loading = null;
  });
  return loading;
}

/**
 * Forgets the loaded tokens, so the next reader loads them again. With `keepLoadInProgress` a
 * load that is already running is kept: it reads the shell afresh anyway.
 */
export function resetAuthTokenStorage(options: { keepLoadInProgress?: boolean } = {}): void {
  if (options.keepLoadInProgress && loading) return;
  accessToken = null;
  refreshToken = null;
  loaded = false;
  loading = null;
}

let reloading: Promise<boolean> | null = null;

/**
 * Reads the tokens from the shell again. The page's copy stays readable until the new read is
 * done, so a request or check running meanwhile never sees the session as gone.
 */
export function reloadTokensFromSecureStore(): Promise<boolean> {
  reloading ??= (async () => {
    if (loading) await loading.catch(() => undefined);
    loaded = false;
    loading = load().finally(() => {
      loading = null;
    });
    await loading;
    return !!accessToken || !!refreshToken;
  })().finally(() => {
    reloading = null;
  });
  return reloading;
}

async function clearShellTokens(): Promise<void> {
  if (!isShellWebview()) return;
  await qmInvoke('auth_clear_token').catch(() => undefined);
  await qmInvoke('auth_clear_refresh_token').catch(() => undefined);
}

export async function clearStoredTokens(options: { notify?: boolean; force?: boolean } = {}): Promise<void> {
  const notify = options.notify ?? true;
  const force = options.force ?? false;
  if (!force && (accessToken || refreshToken) && isWithinOfflineGrace()) {
    log.info('session_clear_skipped_offline_grace', {});
    return;
  }
  accessToken = null;
  refreshToken = null;
  await clearShellTokens();
  removeLegacyKeys();
  if (force) clearLastAuthOk();
  if (notify) dispatchSessionInvalidated();
}

export async function writeStoredTokens(access: string | null, refresh: string | null): Promise<void> {
  accessToken = clean(access);
  refreshToken = clean(refresh);
  loaded = true;
  logSnapshot('write');
  if (!accessToken) {
    await clearStoredTokens({ force: true });
    return;
  }
  try {
    if (isShellWebview()) await secureWrite(accessToken, refreshToken);
    else {
      writeKey(LEGACY_ACCESS_KEY, accessToken);
      if (refreshToken) writeKey(LEGACY_REFRESH_KEY, refreshToken);
      else removeKey(LEGACY_REFRESH_KEY);
    }
  } catch (e) {
    log.error('secure_token_write_failed', { errorCode: 'QM-UI-AUTH-011' });
    accessToken = null;
    refreshToken = null;
    await clearShellTokens();
    removeLegacyKeys();
    dispatchSessionInvalidated();
    throw new SecureTokenStorageError(e);
  }
}

export async function setToken(access: string | null, refresh?: string | null): Promise<void> {
  await initAuthTokenStorage();
  if (clean(access)) await writeStoredTokens(access, refresh ?? '');
  else await clearStoredTokens({ force: true });
}

export async function requestSessionReauth(reason: string, refreshLength: number): Promise<void> {
  let message: string;
  if (reason === REAUTH_REASON_INVALID_REFRESH_LENGTH) {
    message =
      refreshLength > 0
        ? translate('auth.reauth.incompleteRefreshWithLength', { length: refreshLength })
        : translate('auth.reauth.incompleteRefresh');
  } else {
    message = translate('auth.reauth.sessionEnded');
  }
  writeKey(REAUTH_MESSAGE_KEY, message, 'session');
  log.warn('session_reauth_required', { reason, refreshLength, minRefreshLength: MIN_REFRESH_TOKEN_LENGTH }, 'QM-UI-AUTH-001');
  await clearStoredTokens({ force: true, notify: true });
}

export function consumeReauthMessage(): string | null {
  const message = readKey(REAUTH_MESSAGE_KEY, 'session');
  removeKey(REAUTH_MESSAGE_KEY, 'session');
  return message;
}

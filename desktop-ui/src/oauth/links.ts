// The account links: Steam, Epic Games and Discord. Inside the shell each runs in the shell's
// sign-in window; in an ordinary browser Steam and Discord send the page itself to the sign-in
// page (the service sends it back with the result in the address) and Epic opens a popup.
import { api, getApiBaseUrl, getApiErrorMessage, isHttpError } from '../api';
import { ensureApiSession, refreshSessionIfNeeded } from '../auth/refresh';
import { getToken, initAuthTokenStorage } from '../auth/tokenStore';
import { qmInvoke } from '../diagnostics/invoke';
import '../i18n/texts/auth';
import '../i18n/texts/platforms.oauth';
import { translate as t } from '../i18n/translate';
import { leavePageFor } from '../navigation/navigate';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import { waitForPopupCode } from './popup';
import { steamOpenIdStartErrorMessage } from './steamErrors';
import { runOauthInAppWindow } from './window';

/** The part of the query cache the link actions touch. */
export type QueryCacheLike = { invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown };

/** `navigatedAway`: the page is on its way to the sign-in page (a browser); the result comes back in the address. */
export type LinkResult = { ok: boolean; message?: string; navigatedAway?: boolean };

/** Where a browser's Discord link returns to, kept for the page the service sends it back to (the account page). */
export const DISCORD_LINK_RETURN_STORAGE_KEY = 'quillmar:discordLinkReturnTo';

const errMessage = (e: unknown): string => (e instanceof Error ? e.message : '');

/**
 * The sign-in page of the service's choosing that a browser goes to. Only an http(s) address is
 * followed, as the shell's sign-in window takes only those; for anything else, `failure`.
 */
function signInPage(url: string, failure: string): { url: string } | { failure: string } {
  const trimmed = url.trim();
  return /^https?:\/\//i.test(trimmed) ? { url: trimmed } : { failure };
}

export async function fetchSteamOpenIdStartUrl(): Promise<string> {
  await initAuthTokenStorage();
  if (!(await refreshSessionIfNeeded())) throw new Error(t('auth.errors.sessionExpired'));
  const accessToken = (getToken() ?? '').trim();
  if (!accessToken) throw new Error(t('auth.errors.sessionExpired'));
  let url: unknown;
  // In a browser the page asks the service itself (the client adds the token); its errors are
  // told apart by steamOpenIdStartErrorMessage.
  if (!isShellWebview()) url = (await api.get<{ url?: unknown }>('/steam/openid/start')).data?.url;
  else {
    try {
      url = await qmInvoke<string>('fetch_steam_openid_start_url', { apiBase: getApiBaseUrl(), accessToken });
    } catch (e) {
      const msg = typeof e === 'string' ? e : errMessage(e);
      if (msg.includes('401') || /session expired/i.test(msg)) throw new Error(t('auth.errors.sessionExpired'));
      throw e;
    }
  }
  if (typeof url !== 'string' || url.trim() === '') throw new Error(t('auth.errors.steamEmptyUrl'));
  return url.trim();
}

export async function connectSteam(qc: QueryCacheLike, opts: { providerId?: 'steam' | 'steam-onboarding'; successMessage?: string } = {}): Promise<LinkResult> {
  let url: string;
  try {
    url = await fetchSteamOpenIdStartUrl();
  } catch (e) {
    return { ok: false, message: steamOpenIdStartErrorMessage(e, t('platforms.oauth.steamApiFailed')) };
  }
  if (!isShellWebview()) {
    const page = signInPage(url, t('auth.errors.steamEmptyUrl'));
    if ('failure' in page) return { ok: false, message: page.failure };
    leavePageFor(page.url);
    return { ok: true, navigatedAway: true };
  }
  try {
    const r = await runOauthInAppWindow({ url, codeQueryParam: 'steamLinked', providerId: opts.providerId ?? 'steam' });
    if (r.code !== '1') return { ok: false, message: t('platforms.oauth.steamIncomplete') };
  } catch (e) {
    const m = errMessage(e);
    if (m === 'oauth_timeout') return { ok: false, message: t('platforms.oauth.steamTimeout') };
    return { ok: false, message: m || t('platforms.oauth.steamWindowFailed') };
  }
  qc.invalidateQueries({ queryKey: qk.platforms.root });
  qc.invalidateQueries({ queryKey: qk.games.root });
  return { ok: true, message: opts.successMessage ?? t('platforms.oauth.steamConnected') };
}

type EpicExchange = { accountId?: string; refreshToken?: string; displayName?: string | null };

export async function connectEpic(qc: QueryCacheLike, epicUrl: string | null | undefined, opts: { successMessage?: string } = {}): Promise<LinkResult> {
  if (!epicUrl) return { ok: false, message: t('platforms.oauth.epicUrlFailed') };
  const shell = isShellWebview();
  try {
    await ensureApiSession();
    if (shell) {
      const r = await runOauthInAppWindow({ url: epicUrl, codeQueryParam: 'authorizationCode', providerId: 'epic' });
      await ensureApiSession();
      const ex = await qmInvoke<EpicExchange>('exchange_epic_authorization_code', { code: r.code });
      await api.post('/platforms/epic/link-session', {
        accountId: ex.accountId,
        refreshToken: ex.refreshToken,
        displayName: ex.displayName ?? null,
      });
    } else {
      // In a browser the service exchanges the code itself.
      const page = signInPage(epicUrl, t('platforms.oauth.epicUrlFailed'));
      if ('failure' in page) throw new Error(page.failure);
      const code = await waitForPopupCode(page.url);
      await ensureApiSession();
      await api.post('/platforms/epic/link', { code });
    }
    qc.invalidateQueries({ queryKey: qk.platforms.root });
    return { ok: true, message: opts.successMessage ?? t('platforms.oauth.epicConnected') };
  } catch (e) {
    if (errMessage(e) === 'oauth_timeout') return { ok: false, message: t('platforms.oauth.epicTimeout') };
    let fallback = typeof e === 'string' && e ? e : errMessage(e) || t('platforms.oauth.epicIncomplete');
    // The browser's last step is the service's own link request: the HTTP client's text is no answer.
    if (!shell && isHttpError(e)) fallback = t('platforms.oauth.epicConnectFailed');
    if (isHttpError(e)) {
      const apiMsg = getApiErrorMessage(e, '');
      if (e.response?.status === 401 || apiMsg === 'Unauthorized') return { ok: false, message: t('auth.errors.sessionExpiredEpic') };
      return { ok: false, message: apiMsg || fallback };
    }
    return { ok: false, message: fallback };
  }
}

export type DiscordLinkResult = { ok: true; linked: boolean; navigatedAway: boolean } | { ok: false; message: string };

/** `returnPath`: where a browser comes back to after the link (inside the shell nothing leaves the page). */
export async function connectDiscordSessionInvites(qc: QueryCacheLike, returnPath?: string): Promise<DiscordLinkResult> {
  const start = await api.get<{ url?: string }>('/discord/oauth/start');
  const url = typeof start.data?.url === 'string' ? start.data.url : '';
  if (!isShellWebview()) {
    const page = signInPage(url, t('platforms.oauth.discordLinkWindowFailed'));
    if ('failure' in page) return { ok: false, message: page.failure };
    try {
      if (returnPath) sessionStorage.setItem(DISCORD_LINK_RETURN_STORAGE_KEY, returnPath);
    } catch {
      // Without storage the account page shows the outcome itself.
    }
    leavePageFor(page.url);
    return { ok: true, linked: false, navigatedAway: true };
  }
  try {
    await runOauthInAppWindow({ url, codeQueryParam: 'discordLinked', providerId: 'discord-link' });
  } catch (e) {
    const m = errMessage(e);
    if (m === 'oauth_timeout') return { ok: false, message: t('platforms.oauth.discordLinkTimeout') };
    return { ok: false, message: m || t('platforms.oauth.discordLinkWindowFailed') };
  }
  qc.invalidateQueries({ queryKey: qk.discord.status });
  return { ok: true, linked: true, navigatedAway: false };
}

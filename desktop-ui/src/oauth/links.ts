import { api, getApiBaseUrl, getApiErrorMessage, isHttpError } from '../api';
import { ensureApiSession, refreshSessionIfNeeded } from '../auth/refresh';
import { getToken, initAuthTokenStorage } from '../auth/tokenStore';
import { qmInvoke } from '../diagnostics/invoke';
import '../i18n/texts/auth';
import '../i18n/texts/platforms.oauth';
import { translate as t } from '../i18n/translate';
import { qk } from '../query/keys';
import { steamOpenIdStartErrorMessage } from './steamErrors';
import { runOauthInAppWindow } from './window';

/** The part of the query cache the link actions touch. */
export type QueryCacheLike = { invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown };

export type LinkResult = { ok: boolean; message?: string };

const errMessage = (e: unknown): string => (e instanceof Error ? e.message : '');

export async function fetchSteamOpenIdStartUrl(): Promise<string> {
  await initAuthTokenStorage();
  if (!(await refreshSessionIfNeeded())) throw new Error(t('auth.errors.sessionExpired'));
  const accessToken = (getToken() ?? '').trim();
  if (!accessToken) throw new Error(t('auth.errors.sessionExpired'));
  let url: unknown;
  try {
    url = await qmInvoke<string>('fetch_steam_openid_start_url', { apiBase: getApiBaseUrl(), accessToken });
  } catch (e) {
    const msg = typeof e === 'string' ? e : errMessage(e);
    if (msg.includes('401') || /session expired/i.test(msg)) throw new Error(t('auth.errors.sessionExpired'));
    throw e;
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
  try {
    await ensureApiSession();
    const r = await runOauthInAppWindow({ url: epicUrl, codeQueryParam: 'authorizationCode', providerId: 'epic' });
    await ensureApiSession();
    const ex = await qmInvoke<EpicExchange>('exchange_epic_authorization_code', { code: r.code });
    await api.post('/platforms/epic/link-session', {
      accountId: ex.accountId,
      refreshToken: ex.refreshToken,
      displayName: ex.displayName ?? null,
    });
    qc.invalidateQueries({ queryKey: qk.platforms.root });
    return { ok: true, message: opts.successMessage ?? t('platforms.oauth.epicConnected') };
  } catch (e) {
    if (errMessage(e) === 'oauth_timeout') return { ok: false, message: t('platforms.oauth.epicTimeout') };
    const fallback = typeof e === 'string' && e ? e : errMessage(e) || t('platforms.oauth.epicIncomplete');
    if (isHttpError(e)) {
      const apiMsg = getApiErrorMessage(e, '');
      if (e.response?.status === 401 || apiMsg === 'Unauthorized') return { ok: false, message: t('auth.errors.sessionExpiredEpic') };
      return { ok: false, message: apiMsg || fallback };
    }
    return { ok: false, message: fallback };
  }
}

export type DiscordLinkResult = { ok: true; linked: boolean; navigatedAway: boolean } | { ok: false; message: string };

export async function connectDiscordSessionInvites(qc: QueryCacheLike, returnPath?: string): Promise<DiscordLinkResult> {
  void returnPath; // only a plain browser navigates away and back
  const start = await api.get<{ url?: string }>('/discord/oauth/start');
  const url = start.data?.url ?? '';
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

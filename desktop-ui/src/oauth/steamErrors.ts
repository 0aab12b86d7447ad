import { getApiErrorMessage, isHttpError } from '../api';
import '../i18n/texts/auth';
import { translate as t } from '../i18n/translate';

/** The text for the `detail` a Steam link result carries. */
export function formatSteamLinkError(detail: string): string {
  const d = (detail ?? '').trim();
  if (d === '') return t('auth.errors.steamLinkFailed');
  if (d === 'steam_already_linked') return t('auth.errors.steamAlreadyLinked');
  if (d === 'steam_openid_failed') return t('auth.errors.steamLinkFailed');
  if (d.includes('STEAM_WEB_API_KEY') || d.includes('Steam integration is not configured')) return t('auth.errors.steamNotConfigured');
  return t('auth.errors.steamLinkRetry');
}

/** The text for a failure to get the Steam sign-in start URL. */
export function steamOpenIdStartErrorMessage(e: unknown, fallback: string): string {
  const msg = typeof e === 'string' ? e : e instanceof Error ? e.message : '';
  if (msg.startsWith('API 401') || msg.includes('Session expired')) return t('auth.errors.sessionExpiredSteam');
  // A failure's own text is shown, but not the HTTP client's ("Request failed with status code
  // 503", "Network Error"): an answer of the service is told by its status and message.
  if (!isHttpError(e) && msg.trim() !== '') return msg;
  if (isHttpError(e) && e.response?.status === 401) return t('auth.errors.sessionExpiredSteam');
  return getApiErrorMessage(e, fallback);
}

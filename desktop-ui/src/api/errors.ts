// The texts the screens show for a failed request, and the tests that tell a signed-out user from
// an unreachable service.
import { isHttpError } from './http';
import '../i18n/texts/api';
import '../i18n/texts/auth';
import { translate } from '../i18n/translate';

function status(e: unknown): number | undefined {
  return isHttpError(e) ? e.response?.status : undefined;
}

export function getApiErrorMessage(error: unknown, fallback: string): string {
  if (!isHttpError(error)) return fallback;
  const body = error.response?.data as { message?: unknown } | null | undefined;
  const message = body && typeof body === 'object' ? body.message : undefined;
  if (typeof message === 'string') return message.length > 0 ? message : fallback;
  if (Array.isArray(message)) {
    const items = message.filter((m): m is string => typeof m === 'string' && m.length > 0);
    if (items.length > 0) return items.join(' ');
  }
  return fallback;
}

export function isApiServerError(error: unknown): boolean {
  const s = status(error);
  return s !== undefined && s >= 500;
}

export function getApiLoadFailureHint(error: unknown): string {
  return translate(isApiServerError(error) ? 'api.loadFailureServer' : 'api.loadFailureNetwork');
}

/** A request that was sent but got no answer (network failure or time-out). */
function isNoAnswer(error: unknown): boolean {
  return isHttpError(error) && !error.response;
}

function commonText(error: unknown): string | null {
  const s = status(error);
  if (s === 429) return translate('auth.errors.rateLimit');
  if (s === 502 || s === 503) return translate('auth.errors.serverUnavailable');
  if (isNoAnswer(error)) return translate('auth.errors.network');
  return null;
}

export function formatAuthFormApiError(error: unknown, fallback: string, options: { isLogin?: boolean } = {}): string {
  const common = commonText(error);
  if (common) return common;
  const s = status(error);
  if (s === 409) return translate('auth.errors.emailRegistered');
  if (s === 401 && options.isLogin) return translate('auth.errors.incorrectCredentials');
  const apiMessage = getApiErrorMessage(error, '');
  if (apiMessage) return apiMessage;
  if (s === 400) return translate('auth.errors.invalidDiscordData');
  const own = error instanceof Error ? error.message.trim() : '';
  return own || fallback;
}

export function formatCommonApiError(error: unknown, fallback: string): string {
  if (!isHttpError(error)) return fallback;
  return commonText(error) ?? getApiErrorMessage(error, fallback);
}

export function isAuthFailure(error: unknown): boolean {
  return isHttpError(error) && error.response?.status === 401 && !error.qmAuthTransient;
}

export function isUnreachableOrTransientMeError(error: unknown): boolean {
  if (!isHttpError(error)) return false;
  return error.response?.status !== 401 || error.qmAuthTransient === true;
}

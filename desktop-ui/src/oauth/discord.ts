import { apiPlain, getApiErrorMessage, isHttpError } from '../api';
import { clearStoredTokens, initAuthTokenStorage } from '../auth/tokenStore';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/auth';
import { translate as t } from '../i18n/translate';
import { leavePageFor } from '../navigation/navigate';
import { isShellWebview } from '../shell/bridge';
import { ensureHostedSignInConfig } from './hostedConfig';
import { clearPendingPkceCodeVerifier, generatePkcePair, getPendingPkceCodeVerifier, markOAuthFlowStarted, setPendingPkceCodeVerifier } from './pkce';
import { runOauthInAppWindow } from './window';

const log = createLogger('ui.auth');

/** The service's answer to a sign-in, as it came: the sign-in completion checks it. */
export type RawSignInAnswer = Record<string, unknown>;
export type DiscordSignInOptions = { friendInviteToken?: string | null };

export const LOOPBACK_REDIRECT = 'http://127.0.0.1:38492/auth/callback/';
/** A friend invite carried over the browser flow's redirect, read back by the callback page. */
export const FRIEND_INVITE_STORAGE_KEY = 'quillmar:oauth:friendInvite';

export function getOAuthRedirectUrl(): string {
  return isShellWebview() ? LOOPBACK_REDIRECT : `${window.location.origin}/auth/callback/`;
}

export function buildDiscordAuthorizeUrl(base: string, challenge: string, redirectTo: string): string {
  const q = new URLSearchParams({
    provider: 'discord',
    redirect_to: redirectTo,
    scopes: 'identify email',
    code_challenge: challenge,
    code_challenge_method: 's256',
  });
  return `${base}/auth/v1/authorize?${q.toString()}`;
}

function inviteOf(opts?: DiscordSignInOptions): { friendInviteToken?: string } {
  const tok = (opts?.friendInviteToken ?? '').trim();
  return tok ? { friendInviteToken: tok } : {};
}

export function decodeOAuthParam(v: string): string {
  const s = (v ?? '').trim();
  try {
    return decodeURIComponent(s).trim();
  } catch {
    return s;
  }
}

export type OAuthTokenProblem = 'missing' | 'access' | 'refresh';

export function classifyOAuthSessionTokens(access: string, refresh: string): OAuthTokenProblem | null {
  const a = (access ?? '').trim();
  const r = (refresh ?? '').trim();
  if (a === '' || r === '') return 'missing';
  const parts = a.split('.');
  if (a.length < 20 || parts.length < 2 || parts.some((p) => p === '')) return 'access';
  if (r.length < 10) return 'refresh';
  return null;
}

export function oauthTokenValidationMessage(p: OAuthTokenProblem): string {
  return t(p === 'missing' ? 'auth.discord.oauth.noSession' : p === 'access' ? 'auth.discord.oauth.invalidAccessToken' : 'auth.discord.oauth.invalidRefreshToken');
}

function fragmentParams(u: URL): URLSearchParams {
  return new URLSearchParams(u.hash.startsWith('#') ? u.hash.slice(1) : u.hash);
}

function errorText(p: URLSearchParams): string | null {
  const d = (p.get('error_description') ?? '').trim();
  if (d) return d;
  const e = (p.get('error') ?? '').trim();
  return e || null;
}

/** Exchanges an authorization code (or a URL carrying one) for a sign-in at the service. */
export async function exchangeDiscordCode(rawCode: string, verifierIn: string | null | undefined, opts?: DiscordSignInOptions): Promise<RawSignInAnswer> {
  let code = rawCode.trim();
  if (/^https?:\/\//i.test(code)) {
    try { code = new URL(code).searchParams.get('code') ?? ''; } catch { code = ''; }
  }
  const verifier = (verifierIn ?? '').trim() || getPendingPkceCodeVerifier() || '';
  log.info('oauth_exchange_attempt', { verifierPresent: verifier !== '', verifierLength: verifier.length });
  if (!verifier) {
    log.warn('oauth_exchange_no_verifier', {}, 'QM-UI-AUTH-011');
    throw new Error(t('auth.discord.oauth.noVerifier'));
  }
  try {
    const r = await apiPlain.post<RawSignInAnswer>('/auth/oauth/exchange', { code, redirectTo: getOAuthRedirectUrl(), codeVerifier: verifier, ...inviteOf(opts) });
    clearPendingPkceCodeVerifier();
    log.info('oauth_exchange_success', {});
    return r.data;
  } catch (e) {
    log.warn('oauth_exchange_failed', { status: isHttpError(e) ? (e.response?.status ?? null) : null }, 'QM-UI-AUTH-013');
    if (isHttpError(e)) throw new Error(getApiErrorMessage(e, t('auth.discord.oauth.exchangeFailed')));
    if (e instanceof Error && e.message) throw new Error(e.message);
    throw new Error(t('auth.discord.oauth.signInFailed'));
  }
}

export async function completeDiscordOAuthFromCallbackUrl(callbackUrl: string, opts?: DiscordSignInOptions, verifier?: string | null): Promise<RawSignInAnswer> {
  let u: URL;
  try { u = new URL(callbackUrl); } catch { throw new Error(t('auth.discord.oauth.noAuthorizationData')); }
  const frag = fragmentParams(u);
  const err = errorText(u.searchParams) ?? errorText(frag);
  if (err) throw new Error(err);
  const code = (u.searchParams.get('code') ?? '').trim();
  if (code) return exchangeDiscordCode(code, verifier, opts);
  const access = frag.get('access_token');
  const refresh = frag.get('refresh_token');
  if (access !== null && refresh !== null) {
    const a = decodeOAuthParam(access);
    const r = decodeOAuthParam(refresh);
    const problem = classifyOAuthSessionTokens(a, r);
    if (problem) throw new Error(oauthTokenValidationMessage(problem));
    clearPendingPkceCodeVerifier();
    const res = await apiPlain.post<RawSignInAnswer>('/auth/oauth/complete', { accessToken: a, refreshToken: r, ...inviteOf(opts) });
    return res.data;
  }
  throw new Error(t('auth.discord.oauth.noAuthorizationData'));
}

/**
 * Outside the shell the page itself goes to the hosted sign-in page, which sends it back to
 * "/auth/callback/"; the callback page finishes with the verifier and invite kept here.
 */
function startBrowserSignIn(url: string, verifier: string, opts?: DiscordSignInOptions): Promise<never> {
  setPendingPkceCodeVerifier(verifier);
  markOAuthFlowStarted();
  const invite = inviteOf(opts).friendInviteToken;
  try {
    if (invite) sessionStorage.setItem(FRIEND_INVITE_STORAGE_KEY, invite);
    else sessionStorage.removeItem(FRIEND_INVITE_STORAGE_KEY);
  } catch { /* storage blocked: the sign-in goes on without the invite */ }
  leavePageFor(url);
  // The page is leaving; nothing more happens here.
  return new Promise<never>(() => undefined);
}

/** Discord sign-in through the shell's sign-in window; the answer goes to the sign-in completion. */
export async function signInWithDiscord(opts?: DiscordSignInOptions): Promise<RawSignInAnswer> {
  await initAuthTokenStorage();
  await clearStoredTokens({ force: true, notify: false });
  const cfg = await ensureHostedSignInConfig();
  if (!cfg) throw new Error(t('auth.errors.discordNotConfigured'));
  const pair = await generatePkcePair();
  const url = buildDiscordAuthorizeUrl(cfg.url, pair.challenge, getOAuthRedirectUrl());
  log.info('oauth_authorize_start', { verifierLength: pair.verifier.length });
  if (!isShellWebview()) return startBrowserSignIn(url, pair.verifier, opts);
  const res = await runOauthInAppWindow({ url, codeQueryParam: 'code', providerId: 'discord', pkceVerifier: pair.verifier });
  const verifier = res.pkceVerifier || pair.verifier;
  const code = res.code.trim();
  if (code.startsWith('error:')) {
    const p = new URLSearchParams(code.slice('error:'.length));
    throw new Error(errorText(p) ?? t('auth.discord.oauth.cancelled'));
  }
  if (/^https?:\/\//i.test(code)) return completeDiscordOAuthFromCallbackUrl(code, opts, verifier);
  return exchangeDiscordCode(code, verifier, opts);
}

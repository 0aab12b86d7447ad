import { payloadText } from '../api/payloadText';
import { qmInvoke } from '../diagnostics/invoke';
import '../i18n/texts/platforms.oauth';
import { translate as t } from '../i18n/translate';
import { shellListen } from '../shell/bridge';
import { formatSteamLinkError } from './steamErrors';

export const OAUTH_WAIT_TIMEOUT_MS = 1800000;
/** Shorter verifiers cannot be valid PKCE verifiers, so the shell is not asked to keep them. */
const MIN_VERIFIER_LENGTH = 43;

export type OAuthWaitResult = { code: string; pkceVerifier?: string };

export type OAuthWindowOptions = {
  url: string;
  codeQueryParam: string;
  providerId: string;
  timeoutMs?: number;
  pkceVerifier?: string | null;
};

type Unlisten = () => void;

/** Listens for an event the shell sends to the main window; the handler gets the payload. */
async function listenMainWindow(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  return shellListen(event, (e) => handler(e?.payload));
}

type OAuthCodePayload = { windowLabel?: unknown; code?: unknown; detail?: unknown; pkceVerifier?: unknown };

/**
 * Opens the shell's sign-in window and waits for its "oauth-code" event. The listener is in place
 * before the window opens so a fast callback cannot be missed. Rejects with an Error for flow
 * failures and the time-out, and with the shell's own text when the window cannot be opened.
 */
export function runOauthInAppWindow(opts: OAuthWindowOptions): Promise<OAuthWaitResult> {
  const windowLabel = `oauth-${opts.providerId}-${Date.now()}`;
  const timeoutMs = opts.timeoutMs ?? OAUTH_WAIT_TIMEOUT_MS;
  const verifier = (opts.pkceVerifier ?? '').trim();

  return new Promise<OAuthWaitResult>((resolve, reject) => {
    let done = false;
    let unlisten: Unlisten | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const finish = (ok: boolean, value: unknown) => {
      if (done) return;
      done = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (unlisten) unlisten();
      unlisten = null;
      if (ok) resolve(value as OAuthWaitResult);
      else reject(value);
    };

    const onPayload = (raw: unknown) => {
      const p = (raw && typeof raw === 'object' ? raw : {}) as OAuthCodePayload;
      if (p.windowLabel !== windowLabel) return;
      const code = typeof p.code === 'string' ? p.code : '';
      const detail = payloadText(p.detail);
      if (opts.codeQueryParam === 'steamLinked' && code !== '1') {
        finish(false, new Error(detail ? formatSteamLinkError(detail) : t('platforms.oauth.steamIncomplete')));
        return;
      }
      if (opts.codeQueryParam === 'discordLinked' && code !== '1') {
        finish(false, new Error(detail ? t('platforms.oauth.discordLinkFailed', { detail }) : t('platforms.oauth.discordLinkIncomplete')));
        return;
      }
      const v = payloadText(p.pkceVerifier);
      finish(true, v ? { code, pkceVerifier: v } : { code });
    };

    listenMainWindow('oauth-code', onPayload).then(
      (un) => {
        if (done) {
          un();
          return;
        }
        unlisten = un;
        timer = setTimeout(() => finish(false, new Error('oauth_timeout')), timeoutMs);
        qmInvoke<null>('open_oauth_window', {
          url: opts.url,
          windowLabel,
          codeQueryParam: opts.codeQueryParam,
          pkceVerifier: verifier.length >= MIN_VERIFIER_LENGTH ? verifier : null,
        }).catch((e: unknown) => finish(false, e instanceof Error ? e.message : typeof e === 'string' ? e : String(e)));
      },
      (e: unknown) => finish(false, e),
    );
  });
}

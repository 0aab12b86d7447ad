// The bridge, API client, token store and logger the sign-in flows use, gathered in one place so
// tests can script them and the flows name each only once.
import { shellListen } from '../shell/bridge';

export { api, apiPlain, getApiBaseUrl, getApiErrorMessage, fetchPublicAuthConfig, HttpError, isHttpError } from '../api';
export type { PublicAuthConfig } from '../api';
export { qmInvoke } from '../diagnostics/invoke';
export { createLogger } from '../diagnostics/logger';
export { isShellWebview } from '../shell/bridge';
export { clearStoredTokens, getToken, initAuthTokenStorage } from '../auth/tokenStore';
export { ensureApiSession, refreshSessionIfNeeded } from '../auth/refresh';

export type Unlisten = () => void;

/** Listens for an event the shell sends to the main window; the handler gets the payload. */
export async function listenMainWindow(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  return shellListen(event, (e) => handler(e?.payload));
}

/** Sends the page itself to another address (the browser sign-in flow). */
export function leavePageFor(url: string): void {
  window.location.assign(url);
}

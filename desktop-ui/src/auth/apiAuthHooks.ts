// The bearer and 401 hooks of `api`: requests wait for the session to settle, carry the access
// token only to the service's own origin, and a 401 gets one token refresh and one re-send.
// Installed by the page root (and by tests that need them), once per page.
import { api } from '../api/client';
import { isApiOriginRequest, isPublicAuthPath, requestPath } from '../api/requestPaths';
import { waitForAuthSessionReady } from '../api/sessionGate';
import { ERR_NO_TOKEN, HttpError, isHttpError } from '../api/http';
import { refreshSessionIfNeeded, synchronizedRefresh } from './refresh';
import { getToken, initAuthTokenStorage } from './tokenStore';

let installed = false;

export function installApiAuthHooks(): void {
  if (installed) return;
  installed = true;

  api.addRequestHook(async (config) => {
    const isPublic = isPublicAuthPath(config.url);
    if (!isPublic && !requestPath(config.url).startsWith('auth/me')) await waitForAuthSessionReady();
    if (isPublic) {
      const headers = { ...config.headers };
      delete headers.Authorization;
      return { ...config, headers };
    }
    await initAuthTokenStorage();
    await refreshSessionIfNeeded();
    const token = getToken()?.trim() ?? '';
    if (token && isApiOriginRequest(config)) return { ...config, headers: { ...config.headers, Authorization: `Bearer ${token}` } };
    if (config.requireBearer) throw new HttpError('No session token', ERR_NO_TOKEN, config);
    return config;
  });

  api.addResponseHook({
    onRejected: async (e) => {
      if (!isHttpError(e) || e.response?.status !== 401 || e.config._qmRetry401 || isPublicAuthPath(e.config.url)) throw e;
      const config = { ...e.config, _qmRetry401: true };
      const result = await synchronizedRefresh();
      if (!result.ok) {
        if (result.reason === 'transient') e.qmAuthTransient = true;
        throw e;
      }
      const headers = { ...config.headers };
      if (isApiOriginRequest(config)) headers.Authorization = `Bearer ${result.accessToken}`;
      return api.request({ ...config, headers });
    },
  });
}

// The two clients of the Quillmar service API and its base URL. The bearer and 401 hooks are
// installed by the page root (auth/apiAuthHooks.ts), the diagnostics hooks by diagnostics.ts.
import { API_BASE_URL } from '../config/buildSettings';
import { createHttpClient } from './http';

export const API_TIMEOUT_MS = 20_000;

export function getApiBaseUrl(): string {
  return API_BASE_URL.trim();
}

/** Every endpoint but the three token exchanges: bearer token, 401 refresh, diagnostics. */
export const api = createHttpClient({ baseURL: getApiBaseUrl(), timeout: API_TIMEOUT_MS });
/** Token exchanges only: no token is attached and a 401 is never retried. */
export const apiPlain = createHttpClient({ baseURL: getApiBaseUrl(), timeout: API_TIMEOUT_MS });

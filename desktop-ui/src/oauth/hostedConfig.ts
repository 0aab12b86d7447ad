import { useEffect, useState } from 'react';

import { fetchPublicAuthConfig, type PublicAuthConfig } from '../api';
import { SIGNIN_PUBLISHABLE_KEY, SIGNIN_SERVICE_URL } from '../config/buildSettings';

export type HostedSignInConfig = { url: string; publishableKey: string };

let built: HostedSignInConfig = { url: SIGNIN_SERVICE_URL, publishableKey: SIGNIN_PUBLISHABLE_KEY };
let publicConfig: Promise<PublicAuthConfig> | null = null;
let resolved: HostedSignInConfig | null = null;

const clean = (c: HostedSignInConfig): HostedSignInConfig => ({
  url: c.url.trim().replace(/\/+$/, ''),
  publishableKey: c.publishableKey.trim(),
});
const complete = (c: HostedSignInConfig) => c.url !== '' && c.publishableKey !== '';

/**
 * GET /auth/public-config, at most once per page. It is read with the page's own fetch: the
 * client's hooks would make the sign-in forms wait for the session gate and its time-out.
 */
export function loadPublicConfig(): Promise<PublicAuthConfig> {
  publicConfig ??= fetchPublicAuthConfig();
  return publicConfig;
}

/** The hosted sign-in configuration, filled from the public config when a built-in value is empty. */
export async function ensureHostedSignInConfig(): Promise<HostedSignInConfig | null> {
  if (resolved) return resolved;
  const b = clean(built);
  if (complete(b)) return (resolved = b);
  const pc = await loadPublicConfig();
  // The service's pair replaces an incomplete built-in one whole, so that a built-in URL is never
  // paired with the key of another project.
  const c = clean({ url: pc.supabaseUrl ?? '', publishableKey: pc.supabasePublishableKey ?? '' });
  if (!complete(c)) return null;
  return (resolved = c);
}

export function useDiscordOAuthAvailable(): boolean {
  const [ok, setOk] = useState(() => resolved !== null || complete(clean(built)));
  useEffect(() => {
    let live = true;
    void ensureHostedSignInConfig().then((c) => { if (live) setOk(c !== null); });
    return () => { live = false; };
  }, []);
  return ok;
}

/** Test hook: forget the per-page caches and use other built-in values. */
export function resetHostedConfigForTests(values?: HostedSignInConfig): void {
  built = values ?? { url: SIGNIN_SERVICE_URL, publishableKey: SIGNIN_PUBLISHABLE_KEY };
  publicConfig = null;
  resolved = null;
}

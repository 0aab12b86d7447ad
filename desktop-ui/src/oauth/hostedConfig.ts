import { useEffect, useState } from 'react';

import { SIGNIN_PUBLISHABLE_KEY, SIGNIN_SERVICE_URL } from '../config/buildSettings';
import { apiPlain } from './deps';

export type HostedSignInConfig = { url: string; publishableKey: string };

type PublicConfig = { supabaseUrl?: unknown; supabasePublishableKey?: unknown; turnstileRequired?: unknown };

let built: HostedSignInConfig = { url: SIGNIN_SERVICE_URL, publishableKey: SIGNIN_PUBLISHABLE_KEY };
let publicConfig: Promise<PublicConfig | null> | null = null;
let resolved: HostedSignInConfig | null = null;

const clean = (c: HostedSignInConfig): HostedSignInConfig => ({
  url: c.url.trim().replace(/\/+$/, ''),
  publishableKey: c.publishableKey.trim(),
});
const complete = (c: HostedSignInConfig) => c.url !== '' && c.publishableKey !== '';

/** GET /auth/public-config, at most once per page; null when it could not be read. */
export function loadPublicConfig(): Promise<PublicConfig | null> {
  if (!publicConfig) {
    publicConfig = apiPlain.get<PublicConfig>('/auth/public-config').then(
      (r) => (r.data && typeof r.data === 'object' ? r.data : null),
      () => null,
    );
  }
  return publicConfig;
}

/** The hosted sign-in configuration, filled from the public config when a built-in value is empty. */
export async function ensureHostedSignInConfig(): Promise<HostedSignInConfig | null> {
  if (resolved) return resolved;
  const b = clean(built);
  if (complete(b)) return (resolved = b);
  const pc = await loadPublicConfig();
  const str = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  // The service's pair replaces an incomplete built-in one whole, so that a built-in URL is never
  // paired with the key of another project.
  const c = clean({
    url: str(pc?.supabaseUrl) || b.url,
    publishableKey: str(pc?.supabasePublishableKey) || b.publishableKey,
  });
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

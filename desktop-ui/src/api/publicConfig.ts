// The service's public sign-in configuration: captcha required or not, the hosted sign-in service.
import { getApiBaseUrl } from './client';

export interface PublicAuthConfig {
  turnstileRequired: boolean;
  supabaseUrl: string | null;
  supabasePublishableKey: string | null;
}

/** GET /auth/public-config with the page's own fetch; any failure means no captcha, no hosted config. */
export async function fetchPublicAuthConfig(): Promise<PublicAuthConfig> {
  const none: PublicAuthConfig = { turnstileRequired: false, supabaseUrl: null, supabasePublishableKey: null };
  try {
    const res = await fetch(`${getApiBaseUrl().replace(/\/+$/, '')}/auth/public-config`, {
      headers: { Accept: 'application/json' },
    });
    if (!res.ok) return none;
    const body = (await res.json()) as Record<string, unknown> | null;
    if (!body || typeof body !== 'object') return none;
    return {
      turnstileRequired: body.turnstileRequired === true,
      supabaseUrl: typeof body.supabaseUrl === 'string' ? body.supabaseUrl : null,
      supabasePublishableKey: typeof body.supabasePublishableKey === 'string' ? body.supabasePublishableKey : null,
    };
  } catch {
    return none;
  }
}

export type PkcePair = { verifier: string; challenge: string; method: 's256' };

export function base64UrlEncode(bytes: Uint8Array): string {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export async function pkceChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64UrlEncode(new Uint8Array(digest));
}

export async function generatePkcePair(): Promise<PkcePair> {
  const raw = new Uint8Array(64);
  crypto.getRandomValues(raw);
  const verifier = base64UrlEncode(raw);
  return { verifier, challenge: await pkceChallenge(verifier), method: 's256' };
}

// A verifier kept for a browser-flow code that arrives without one. Only the browser flow fills
// it; in the shell the verifier travels with the sign-in window's event instead.
const STORAGE_KEY = 'quillmar:oauth:pkce:v1';
const WINDOW_PROP = '__quillmarPkceVerifier';
let pending: string | null = null;

function usable(v: string | null | undefined): string | null {
  const s = (v ?? '').trim();
  return s.length >= 43 && s.length <= 512 ? s : null;
}

export function setPendingPkceCodeVerifier(v: string): void {
  const s = usable(v);
  if (!s) return;
  pending = s;
  (globalThis as Record<string, unknown>)[WINDOW_PROP] = s;
  try { sessionStorage.setItem(STORAGE_KEY, s); } catch { /* storage blocked: memory copy still works */ }
}

export function getPendingPkceCodeVerifier(): string | null {
  if (pending) return pending;
  const w = usable((globalThis as Record<string, unknown>)[WINDOW_PROP] as string | undefined);
  if (w) return w;
  try { return usable(sessionStorage.getItem(STORAGE_KEY)); } catch { return null; }
}

export function clearPendingPkceCodeVerifier(): void {
  pending = null;
  delete (globalThis as Record<string, unknown>)[WINDOW_PROP];
  try { sessionStorage.removeItem(STORAGE_KEY); } catch { /* nothing stored */ }
}

// Set when this browser session starts a Discord sign-in and cleared by the callback page, so
// that the callback page only completes a sign-in this session asked for.
export const OAUTH_FLOW_STORAGE_KEY = 'quillmar:oauth:flowStarted';

export function markOAuthFlowStarted(): void {
  try { sessionStorage.setItem(OAUTH_FLOW_STORAGE_KEY, '1'); } catch { /* storage blocked: the callback will refuse */ }
}

// Redaction of log contexts before they leave the page, and the shortening of path members so
// that a record names a file without the user's folder layout.

export const REDACTED = '[REDACTED]';
export const MAX_DEPTH_MARK = '[MAX_DEPTH]';
const MAX_DEPTH = 8;

const SENSITIVE_KEYS = new Set(
  [
    'password', 'passwd', 'token', 'accessToken', 'access_token', 'refreshToken', 'refresh_token',
    'authorization', 'cookie', 'set-cookie', 'secret', 'apiKey', 'api_key', 'client_secret', 'code',
    'sessionId', 'session_id', 'email', 'displayName', 'userId', 'user_id', 'connectionString', 'database_url',
  ].map((k) => k.toLowerCase()),
);

export function isSensitiveKey(name: string): boolean {
  return SENSITIVE_KEYS.has(name.toLowerCase());
}

const TEXT_PATTERNS: ReadonlyArray<[RegExp, string]> = [
  [/\bbearer\s+[A-Za-z0-9._~+/=-]+/gi, `Bearer ${REDACTED}`],
  [/\bbasic\s+[A-Za-z0-9+/=]+/gi, `Basic ${REDACTED}`],
  [/\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b/g, REDACTED],
  [/\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b/g, REDACTED],
];
const LEFTOVER = /refresh_token|access_token|password=/i;

export function redactText(text: string): string {
  let out = text;
  for (const [re, by] of TEXT_PATTERNS) out = out.replace(re, by);
  return LEFTOVER.test(out) ? REDACTED : out;
}

export function redactValue(value: unknown, depth = 0): unknown {
  if (depth > MAX_DEPTH) return MAX_DEPTH_MARK;
  if (value === null || value === undefined) return value;
  if (typeof value === 'number' || typeof value === 'boolean') return value;
  if (typeof value === 'string') return redactText(value);
  if (Array.isArray(value)) return value.map((v) => redactValue(v, depth + 1));
  if (typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
      out[k] = isSensitiveKey(k) ? REDACTED : redactValue(v, depth + 1);
    }
    return out;
  }
  return String(value);
}

function isPathMember(name: string): boolean {
  return name.includes('path') || name.includes('Path') || name === 'executable';
}

export function shortenPath(value: string): string {
  const trimmed = value.trim();
  if (trimmed === '') return trimmed;
  const parts = trimmed.replace(/\\/g, '/').split('/');
  if (parts.length <= 3) return trimmed;
  return `…/${parts.slice(-3).join('/')}`;
}

/** Shortens the top-level path members of an already redacted context. */
export function shortenPathMembers(context: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(context)) {
    out[k] = typeof v === 'string' && isPathMember(k) ? shortenPath(v) : v;
  }
  return out;
}

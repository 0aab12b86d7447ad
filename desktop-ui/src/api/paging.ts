// The paging totals the service sends in the headers of its list answers.
export const LIBRARY_TOTAL_HEADER = 'x-library-total';
export const FRIENDS_TOTAL_HEADER = 'x-friends-total';
export const SESSIONS_TOTAL_HEADER = 'x-sessions-total';

export function getTotalFromResponseHeaders(headers: Headers | Record<string, string> | undefined, name: string): number | null {
  if (!headers) return null;
  const raw = headers instanceof Headers ? headers.get(name) : (headers[name] ?? headers[name.toLowerCase()]);
  if (raw === null || raw === undefined) return null;
  const text = String(raw).trim();
  if (!/^[+-]?\d+$/.test(text)) return null;
  return Number.parseInt(text, 10);
}

/** A member of an untyped payload (service or shell) as text to show: a trimmed string, a number's digits, else "". */
export function payloadText(v: unknown): string {
  if (typeof v === 'string') return v.trim();
  return typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

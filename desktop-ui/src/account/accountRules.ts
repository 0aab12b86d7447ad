// Small rules of the account page and the Discord return, kept apart from the screens.

export const DISPLAY_NAME_MIN = 2;
export const DISPLAY_NAME_MAX = 64;
export const PASSWORD_MIN = 8;

export const REMINDER_CHOICES = [1440, 60, 15] as const;

/** Adds or removes one reminder offset; kept from the largest down; never empty (60 then). */
export function toggleReminderOffset(current: readonly number[], minutes: number): number[] {
  const set = new Set(current);
  if (set.has(minutes)) set.delete(minutes);
  else set.add(minutes);
  const next = [...set].sort((a, b) => b - a);
  return next.length === 0 ? [60] : next;
}

/** A log file's size as listed: whole KB, at least 1. */
export function logFileSizeText(bytes: number): string {
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

/**
 * A stored return path is followed only when it is a path of this app: one leading slash, no
 * scheme or host, and it stays on the page's origin once resolved.
 */
export function internalReturnPath(stored: string | null | undefined, origin: string = window.location.origin): string | null {
  if (typeof stored !== 'string') return null;
  const p = stored.trim();
  if (!p.startsWith('/') || p.startsWith('//') || p.includes('\\')) return null;
  try {
    const u = new URL(p, origin);
    if (u.origin !== new URL(origin).origin) return null;
    return u.pathname + u.search + u.hash;
  } catch {
    return null;
  }
}

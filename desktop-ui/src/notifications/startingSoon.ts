// Asks the service for a "starting soon" notice shortly before a session the user takes part in.
import { showOsNotification } from './osNotifications';

export const STARTING_SOON_CHECK_MS = 60_000;

export interface SoonSession {
  id: string;
  creatorId: string;
  title: string | null;
  scheduledAt: string;
  game?: { title?: string | null } | null;
  participants?: { userId: string; status: string }[];
}

export interface SoonPreferences {
  desktopOsEnabled?: boolean;
  startingSoonOffsetMinutes?: number;
  eventChannelPrefs?: { sessionStartingSoon?: { inApp?: boolean; desktopOs?: boolean } };
}

export interface StartingSoonDeps {
  userId: string;
  /** The sessions of the first cached list page that has any. */
  cachedSessions(): SoonSession[] | null;
  /** From the cache, else fetched (and cached). */
  preferences(): Promise<SoonPreferences>;
  post(sessionId: string): Promise<void>;
  invalidate(): void;
  now(): number;
  /** Keys done for the life of the page. */
  done: Set<string>;
}

export async function runStartingSoonCheck(d: StartingSoonDeps): Promise<void> {
  const sessions = d.cachedSessions();
  if (!sessions || sessions.length === 0) return;
  let prefs: SoonPreferences;
  try {
    prefs = await d.preferences();
  } catch {
    return;
  }
  const event = prefs.eventChannelPrefs?.sessionStartingSoon;
  if (!event?.inApp && !event?.desktopOs) return;
  const windowMs = (prefs.startingSoonOffsetMinutes ?? 15) * 60_000;
  const now = d.now();
  for (const s of sessions) {
    const mine = s.creatorId === d.userId || (s.participants ?? []).some((p) => p.userId === d.userId && p.status === 'ACCEPTED');
    const start = Date.parse(s.scheduledAt);
    if (!mine || !(start > now) || start > now + windowMs) continue;
    const key = `${s.id}:${d.userId}`;
    if (d.done.has(key)) continue;
    d.done.add(key);
    try {
      await d.post(s.id);
      d.invalidate();
      if (prefs.desktopOsEnabled === true && event.desktopOs === true) {
        const minutes = Math.max(1, Math.round((start - now) / 60_000));
        await showOsNotification({
          id: `starting-soon-${s.id}`,
          title: `Starting soon: ${s.game?.title || s.title || 'Game'}`,
          body: `Your session starts in about ${minutes} minute(s).`,
        });
      }
    } catch {
      // Try again on the next run.
      d.done.delete(key);
    }
  }
}

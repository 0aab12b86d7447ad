import { api } from '../api';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';
import type { AppNotification } from './osNotifications';

// The notification settings as the service stores them.
export type Channel = 'email' | 'discord' | 'inApp' | 'desktopOs';
export type NotificationEvent =
  | 'sessionInvite'
  | 'sessionReminder'
  | 'sessionRsvpHost'
  | 'sessionVoteHost'
  | 'friendRequest'
  | 'sessionStartingSoon';

export interface NotificationPreferences {
  emailEnabled: boolean;
  inAppEnabled: boolean;
  desktopOsEnabled: boolean;
  reminderOffsetsMinutes: number[];
  startingSoonOffsetMinutes: number;
  eventChannelPrefs: Partial<Record<NotificationEvent, Partial<Record<Channel, boolean>>>>;
}

export const UNREAD_REFRESH_MS = 180_000;
export const POPOVER_LIMIT = 40;
export const TOAST_CHECK_LIMIT = 10;

/** What a new or read notification makes stale: the badge's count and every page of the list. */
export const NOTIFICATION_CHANGE_KEYS = [qk.notifications.unreadCount, qk.notifications.listRoot] as const;

export function invalidateNotifications(client: QueryClientLike): void {
  for (const queryKey of NOTIFICATION_CHANGE_KEYS) void client.invalidateQueries({ queryKey });
}

export async function fetchNotifications(limit: number): Promise<AppNotification[]> {
  const r = await api.get<{ items?: AppNotification[] }>('/notifications', { params: { limit } });
  return Array.isArray(r.data?.items) ? r.data.items : [];
}

export async function fetchUnreadCount(): Promise<number> {
  const r = await api.get<{ count?: number }>('/notifications/unread-count');
  return typeof r.data?.count === 'number' ? r.data.count : 0;
}

/**
 * The user's notification settings. The toast check reads them afresh each time, never from the
 * cache, so that a switched-off toast setting holds at once.
 */
export async function fetchNotificationPreferences(): Promise<NotificationPreferences> {
  const r = await api.get<NotificationPreferences>('/users/me/notification-preferences');
  return r.data;
}

/** The badge text: nothing at 0, "99+" above 99. */
export function unreadBadgeText(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 99 ? '99+' : String(count);
}

/** Where a notification's link leads: its path only, with a trailing "/"; "/sessions/" when unusable. */
export function notificationTargetPath(actionUrl: string): string {
  try {
    // A path of two leading slashes would read as another host to the browser's location.
    let p = new URL(actionUrl, 'https://placeholder.invalid').pathname.replace(/^\/{2,}/, '/');
    if (!p.endsWith('/')) p += '/';
    return p;
  } catch {
    return '/sessions/';
  }
}

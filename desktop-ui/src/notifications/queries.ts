// The notification data in the page's cache: the unread count (refreshed every 3 minutes), the
// popover's list and the notification settings.
import { useQuery } from '@tanstack/react-query';
import type { MutableRefObject } from 'react';

import { qk } from '../query/keys';
import { fetchNotificationPreferences, fetchNotifications, fetchUnreadCount, POPOVER_LIMIT, UNREAD_REFRESH_MS } from './api';
import { maybeShowOsNotificationForNewItems } from './osNotifications';

export function useUnreadCount(): number {
  const { data } = useQuery({
    queryKey: qk.notifications.unreadCount,
    queryFn: fetchUnreadCount,
    refetchInterval: UNREAD_REFRESH_MS,
    refetchIntervalInBackground: false,
  });
  return data ?? 0;
}

/** The popover's list, fetched while it is open; new items among it also go to Windows toasts. */
export function useNotificationsList(open: boolean, seen: MutableRefObject<Set<string>>) {
  return useQuery({
    queryKey: qk.notifications.list(0),
    queryFn: async () => {
      const items = await fetchNotifications(POPOVER_LIMIT);
      void maybeShowOsNotificationForNewItems(items, seen.current, fetchNotificationPreferences).catch(() => {});
      return items;
    },
    enabled: open,
  });
}

export function useNotificationPreferences() {
  return useQuery({ queryKey: qk.notifications.preferences, queryFn: fetchNotificationPreferences });
}

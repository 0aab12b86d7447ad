import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';

import { getToken, initAuthTokenStorage } from '../auth/tokenStore';
import { fetchNotificationPreferences, fetchNotifications, TOAST_CHECK_LIMIT } from '../notifications/api';
import { maybeShowOsNotificationForNewItems } from '../notifications/osNotifications';
import { startRealtimeStream } from './realtimeStream';

/** One stream per signed-in user; a change of user or sign-out closes it. */
export function RealtimeStreamListener({ userId }: { userId: string | null }) {
  const client = useQueryClient();
  useEffect(() => {
    if (!userId || typeof EventSource === 'undefined') return;
    const seen = new Set<string>();
    return startRealtimeStream({
      userId,
      readToken: async () => {
        await initAuthTokenStorage();
        return getToken();
      },
      invalidate: (key) => void client.invalidateQueries({ queryKey: key }),
      onNotification: () => {
        void fetchNotifications(TOAST_CHECK_LIMIT)
          .then((items) => maybeShowOsNotificationForNewItems(items, seen, fetchNotificationPreferences))
          .catch(() => {});
      },
    });
  }, [userId, client]);
  return null;
}

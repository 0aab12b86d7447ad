import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';

import { api } from '../api';
import { qk } from '../query/keys';
import { fetchNotificationPreferences, invalidateNotifications } from './api';
import { runStartingSoonCheck, STARTING_SOON_CHECK_MS, type SoonPreferences, type SoonSession } from './startingSoon';

// Sessions already announced, by "<session id>:<user id>", for the life of the page: the launcher
// layout may mount the watcher again (a new sign-in check), and a notice must not be posted twice.
const announced = new Set<string>();

/** Lets tests start from a fresh page. */
export function resetStartingSoonForTests(): void {
  announced.clear();
}

export function SessionStartingSoonWatcher({ userId }: { userId: string }) {
  const client = useQueryClient();
  useEffect(() => {
    const run = () =>
      void runStartingSoonCheck({
        userId,
        done: announced,
        now: () => Date.now(),
        cachedSessions: () => {
          for (const [, data] of client.getQueriesData<{ items?: SoonSession[] }>({ queryKey: qk.sessions.root })) {
            if (Array.isArray(data?.items) && data.items.length > 0) return data.items;
          }
          return null;
        },
        preferences: async () => {
          const cached = client.getQueryData<SoonPreferences>(qk.notifications.preferences);
          if (cached) return cached;
          const fresh = await fetchNotificationPreferences();
          client.setQueryData(qk.notifications.preferences, fresh);
          return fresh;
        },
        post: async (sessionId) => {
          await api.post('/notifications/session-starting-soon', { sessionId });
        },
        invalidate: () => invalidateNotifications(client),
      }).catch(() => {});
    run();
    const timer = setInterval(run, STARTING_SOON_CHECK_MS);
    return () => clearInterval(timer);
  }, [userId, client]);
  return null;
}

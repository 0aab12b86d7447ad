import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';

import { api } from '../api';
import { qk } from '../query/keys';
import { runStartingSoonCheck, STARTING_SOON_CHECK_MS, type SoonPreferences, type SoonSession } from './startingSoon';

export function SessionStartingSoonWatcher({ userId }: { userId: string }) {
  const client = useQueryClient();
  const done = useRef(new Set<string>());
  useEffect(() => {
    const run = () =>
      void runStartingSoonCheck({
        userId,
        done: done.current,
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
          const r = await api.get<SoonPreferences>('/users/me/notification-preferences');
          client.setQueryData(qk.notifications.preferences, r.data);
          return r.data;
        },
        post: async (sessionId) => {
          await api.post('/notifications/session-starting-soon', { sessionId });
        },
        invalidate: () => {
          void client.invalidateQueries({ queryKey: qk.notifications.unreadCount });
          void client.invalidateQueries({ queryKey: ['notifications', 'list'] });
        },
      }).catch(() => {});
    run();
    const timer = setInterval(run, STARTING_SOON_CHECK_MS);
    return () => clearInterval(timer);
  }, [userId, client]);
  return null;
}

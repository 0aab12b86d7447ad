import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';

import { getToken, initAuthTokenStorage } from '../auth/tokenStore';
import { startRealtimeStream } from './realtimeStream';

/** One stream per signed-in user; a change of user or sign-out closes it. */
export function RealtimeStreamListener({ userId }: { userId: string | null }) {
  const client = useQueryClient();
  useEffect(() => {
    if (!userId || typeof EventSource === 'undefined') return;
    return startRealtimeStream({
      userId,
      readToken: async () => {
        await initAuthTokenStorage();
        return getToken();
      },
      invalidate: (key) => void client.invalidateQueries({ queryKey: key }),
      // Desktop toasts for new notifications join here once they are shown.
      onNotification: () => {},
    });
  }, [userId, client]);
  return null;
}

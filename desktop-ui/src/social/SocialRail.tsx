// The right-hand social rail (friends and the session planner) and its compact dock.
import { useQuery } from '@tanstack/react-query';
import { useContext, useMemo } from 'react';

import { useAuth } from '../auth/AuthState';
import { LauncherTabContext, useRightRailDrawer } from '../launcher/contexts';
import { pageRouter, shellRouterPush } from '../navigation/navigate';
import { qk } from '../query/keys';
import {
  LAUNCHER_SOCIAL_SESSIONS_LIMIT,
  PLANNER_ROWS,
  mergeApiSessionsForList,
  upcomingLauncherSessions,
  type Session,
} from '../sessions/sessionsModel';
import { useDisplayTimeZone } from '../time/useDisplayTimeZone';
import { LauncherFriendsList } from './FriendsPage';
import {
  LAUNCHER_SOCIAL_FRIENDS_LIMIT,
  avatarGradient,
  friendInitials,
  mapFriendsPayloadToLauncherRows,
  sortFriendsByName,
} from './friendsModel';
import { SessionPlannerPanel } from './SessionPlannerPanel';
import { fetchFriendsPage, fetchSessionsPage, sessionCalls } from './socialApi';

function useSocialPreview() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const friends = useQuery({
    queryKey: qk.friends.socialPreview(LAUNCHER_SOCIAL_FRIENDS_LIMIT),
    queryFn: () => fetchFriendsPage(0, LAUNCHER_SOCIAL_FRIENDS_LIMIT).then((r) => r.payload),
    enabled: !!userId,
  });
  const sessions = useQuery({
    queryKey: qk.sessions.socialPreview(userId ?? '', LAUNCHER_SOCIAL_SESSIONS_LIMIT),
    queryFn: () =>
      fetchSessionsPage({ offset: 0, limit: LAUNCHER_SOCIAL_SESSIONS_LIMIT }).then((r) => mergeApiSessionsForList(r.items)),
    enabled: !!userId,
  });
  const zone = useDisplayTimeZone((user as { activityTimezone?: string | null } | null)?.activityTimezone);
  return { userId, friends, sessions, zone, pending: friends.isPending || sessions.isPending };
}

const goToSession = (id: string) => shellRouterPush(pageRouter, `/sessions/#session-${encodeURIComponent(id)}`);

export function SocialRail() {
  const tab = useContext(LauncherTabContext);
  const { userId, friends, sessions, zone, pending } = useSocialPreview();
  const rows = useMemo(() => mapFriendsPayloadToLauncherRows(friends.data), [friends.data]);
  if (pending) return <div className="social-rail social-rail--loading" aria-busy="true" />;
  return (
    <div className="social-rail">
      <LauncherFriendsList rows={rows} pending={friends.data?.pendingIncoming ?? []} />
      {tab?.activeTab !== 'sessions' && (
        <SessionPlannerPanel
          sessions={(sessions.data as Session[] | undefined) ?? []}
          viewerId={userId}
          zone={zone}
          onOpen={goToSession}
          onJoin={(id) => void sessionCalls.respond(id, 'ACCEPTED').catch(() => undefined)}
        />
      )}
    </div>
  );
}

// The dock toggles the layout's sheet; outside the layout it has nothing to toggle.
function useOptionalDrawer(): { open: boolean; toggle(): void } | null {
  try {
    return useRightRailDrawer();
  } catch {
    return null;
  }
}

export function SocialDock() {
  const drawer = useOptionalDrawer();
  const { userId, friends, sessions, zone, pending } = useSocialPreview();
  const rows = useMemo(() => sortFriendsByName(mapFriendsPayloadToLauncherRows(friends.data)), [friends.data]);
  if (pending) return <div className="social-dock social-dock--loading" aria-busy="true" />;
  const incoming = friends.data?.pendingIncoming.length ?? 0;
  const next = upcomingLauncherSessions(sessions.data ?? [], userId, PLANNER_ROWS, zone)[0];
  return (
    <div className="social-dock">
      <div className="social-dock__friends">
        {rows.length === 0 ? (
          <span className="avatar avatar--placeholder" aria-hidden="true">
            ☺
          </span>
        ) : (
          rows.slice(0, 4).map((row) => (
            <span key={row.id} className="avatar" aria-hidden="true" style={{ background: avatarGradient(row.hue) }}>
              {friendInitials(row.name)}
            </span>
          ))
        )}
        <span>Friends</span>
        {incoming > 0 && <span className="badge">+{incoming}</span>}
        <span aria-hidden="true">·</span>
        <span>{rows.length === 1 ? '1 friend' : `${rows.length} friends`}</span>
      </div>
      <div className="social-dock__next">
        {next ? `${next.game} — ${next.day} ${next.time}` : 'No upcoming sessions'}
      </div>
      <button type="button" aria-label="Expand friends and sessions panel" aria-expanded={drawer?.open ?? false} onClick={() => drawer?.toggle()}>
        ▴
      </button>
    </div>
  );
}

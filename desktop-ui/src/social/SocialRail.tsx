// The right-hand social rail (friends and the session planner) and its compact dock.
import { useContext, useMemo } from 'react';

import { useAuth } from '../auth/AuthState';
import { LauncherTabContext, useRightRailDrawer } from '../components/launcherContexts';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/launcher';
import '../i18n/texts/shell';
import { pageRouter, shellRouterPush } from '../navigation/navigate';
import { PLANNER_ROWS, upcomingLauncherSessions } from '../sessions/sessionsModel';
import { useDisplayTimeZone } from '../time/useDisplayTimeZone';
import { mapFriendsPayloadToLauncherRows, sortFriendsByName } from './friendsModel';
import { FriendAvatar, LauncherFriendsList } from './LauncherFriendsList';
import { useSessionParticipationMutations, useSocialPreview } from './queries';
import { SessionPlannerPanel } from './SessionPlannerPanel';
import './social.css';
import './SocialRail.css';

function useViewer() {
  const { user } = useAuth();
  const zone = useDisplayTimeZone((user as { activityTimezone?: string | null } | null)?.activityTimezone);
  return { userId: user?.id ?? null, zone };
}

/** Goes to the sessions tab with the session's drawer open. */
export function goToSession(id: string): void {
  shellRouterPush(pageRouter, `/sessions/#session-${encodeURIComponent(id)}`);
  // Switching tabs in place changes the fragment without the event the sessions page listens to.
  window.dispatchEvent(new HashChangeEvent('hashchange'));
}

function RailSkeleton({ className, label }: { className: string; label: string }) {
  return (
    <div className={`${className} ${className}--loading`} aria-busy="true" aria-label={label}>
      <span className="skeleton skeleton--title" />
      <span className="skeleton skeleton--row" />
      <span className="skeleton skeleton--row" />
      <span className="skeleton skeleton--row" />
    </div>
  );
}

export function SocialRail() {
  const { t } = useTranslation();
  const tab = useContext(LauncherTabContext);
  const { userId, zone } = useViewer();
  const preview = useSocialPreview(userId);
  const mutations = useSessionParticipationMutations();
  const rows = useMemo(() => mapFriendsPayloadToLauncherRows(preview.friends), [preview.friends]);
  if (!userId) return null;
  if (preview.pending) return <RailSkeleton className="social-rail" label={t('shell.loadingFriendsSessionsAria')} />;
  const activeTab = tab?.useClientTabs ? tab.activeTab : window.location.pathname.startsWith('/sessions') ? 'sessions' : tab?.activeTab;
  return (
    <div className="social-rail">
      <LauncherFriendsList rows={rows} pending={preview.friends?.pendingIncoming ?? []} card />
      {activeTab !== 'sessions' && (
        <SessionPlannerPanel
          sessions={preview.sessions}
          viewerId={userId}
          zone={zone}
          onOpen={goToSession}
          onJoin={(id) => void mutations.respond(id, 'ACCEPTED')}
          onVote={(id, gameId) => void mutations.castVote(id, gameId)}
          joiningId={mutations.pending}
          failure={mutations.failure}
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
  const { t } = useTranslation();
  const drawer = useOptionalDrawer();
  const { userId, zone } = useViewer();
  const preview = useSocialPreview(userId);
  const rows = useMemo(() => sortFriendsByName(mapFriendsPayloadToLauncherRows(preview.friends)), [preview.friends]);
  if (!userId) return null;
  if (preview.pending) return <RailSkeleton className="social-dock" label={t('shell.loadingFriendsSessionsSummaryAria')} />;
  const incoming = preview.friends?.pendingIncoming.length ?? 0;
  const next = upcomingLauncherSessions(preview.sessions, userId, PLANNER_ROWS, zone)[0];
  return (
    <div className="social-dock" role="region" aria-label={t('launcher.socialDock.summaryAria')}>
      <div className="social-dock__summary">
        <div className="social-dock__friends">
          <span className="social-dock__avatars">
            {rows.length === 0 ? (
              <span className="friend-avatar friend-avatar--placeholder" aria-hidden="true">
                ☺
              </span>
            ) : (
              rows.slice(0, 4).map((row) => <FriendAvatar key={row.id} row={row} />)
            )}
          </span>
          <span className="social-dock__label">{t('launcher.socialDock.friendsLabel')}</span>
          {incoming > 0 && <span className="count-badge">+{incoming}</span>}
          <span aria-hidden="true">·</span>
          <span className="muted">
            {t(rows.length === 1 ? 'launcher.socialDock.friendCountOne' : 'launcher.socialDock.friendCountMany', { count: rows.length })}
          </span>
        </div>
        <div className="social-dock__next muted">
          {next ? (
            <>
              <span className="social-dock__next-title">{next.game}</span> — {next.day} {next.time}
            </>
          ) : (
            t('launcher.socialDock.noUpcomingSessions')
          )}
        </div>
      </div>
      <button
        type="button"
        className="icon-button"
        aria-label={t('launcher.socialDock.expandPanelAria')}
        aria-expanded={drawer?.open ?? false}
        aria-controls="launcher-social-sheet"
        onClick={() => drawer?.toggle()}
      >
        {drawer?.open ? '▾' : '▴'}
      </button>
    </div>
  );
}

// The rail's planner: the viewer's next sessions, as accepted or as open invitations.
import { useMemo, useState } from 'react';

import { ErrorLine } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { PLANNER_ROWS, upcomingLauncherSessions, type Session } from '../sessions/sessionsModel';
import './social.css';
import './SessionPlannerPanel.css';

export function plannerViews(sessions: Session[], viewerId: string | null | undefined) {
  const accepted = viewerId
    ? sessions.filter((s) => s.creatorId === viewerId || s.participants.some((p) => p.userId === viewerId && p.status === 'ACCEPTED'))
    : sessions;
  const invites = sessions.filter(
    (s) => s.creatorId !== viewerId && s.participants.some((p) => p.userId === viewerId && p.status === 'INVITED'),
  );
  return { accepted, invites };
}

export function SessionPlannerPanel({
  sessions,
  viewerId,
  zone,
  onOpen,
  onJoin,
  onVote,
  joiningId = null,
  failure,
}: {
  sessions: Session[];
  viewerId: string | null;
  zone: string;
  onOpen(id: string): void;
  onJoin(id: string): void;
  /** The quick vote on a session's shortlist. */
  onVote?(id: string, gameId: string): void;
  /** The session whose join or vote is on its way. */
  joiningId?: string | null;
  /** Why the last join or vote of a session did not go through. */
  failure?(id: string): string | null;
}) {
  const { t } = useTranslation();
  const [view, setView] = useState<'accepted' | 'invites'>('accepted');
  const views = useMemo(() => plannerViews(sessions, viewerId), [sessions, viewerId]);
  const rows = upcomingLauncherSessions(views[view], viewerId, PLANNER_ROWS, zone);
  return (
    <section className="session-planner social-card">
      <header className="session-planner__header">
        <h3>{t('session.planner.title')}</h3>
        <ShellSafeLink href="/sessions/new/" className="link-button">
          {t('session.planner.proposeShort')}
        </ShellSafeLink>
      </header>
      <div className="segmented" role="group" aria-label={t('session.planner.sessionListViewAria')}>
        <button
          type="button"
          aria-pressed={view === 'accepted'}
          aria-label={t('session.planner.acceptedSessionsAria')}
          onClick={() => setView('accepted')}
        >
          {t('session.planner.viewAccepted')}
        </button>
        <button
          type="button"
          aria-pressed={view === 'invites'}
          aria-label={t('session.planner.pendingInvitationsAria')}
          onClick={() => setView('invites')}
        >
          {t('session.planner.viewInvites', { count: views.invites.length })}
        </button>
      </div>
      {rows.length === 0 ? (
        <div className="empty-state empty-state--small">
          <p className="empty-state__title">{t('session.planner.emptyTitle')}</p>
          <p className="muted">{t('session.planner.emptyDescription')}</p>
          <ShellSafeLink href="/sessions/new/" className="button button--small button--primary">
            {t('session.planner.propose')}
          </ShellSafeLink>
        </div>
      ) : (
        <ul className="session-planner__rows">
          {rows.map((row) => {
            const full = row.filled >= row.capacity;
            return (
              <li key={row.id} className="session-planner__item">
                <button type="button" className="session-planner__row" onClick={() => onOpen(row.id)}>
                  <span className="session-planner__title">{row.game}</span>
                  <span className="muted">{t('session.planner.hostedBy', { host: row.host })}</span>
                  <span className="session-planner__when">
                    {row.day} · {row.time}
                  </span>
                  <span className="session-planner__people">
                    <span className="initials" aria-hidden="true">
                      {row.participants.slice(0, 4).map((c, i) => (
                        <span key={i} className="initials__dot">
                          {c}
                        </span>
                      ))}
                      {row.participants.length > 4 && <span className="initials__more">+{row.participants.length - 4}</span>}
                    </span>
                    <span className="session-planner__count">
                      {row.filled}/{row.capacity}
                    </span>
                  </span>
                  <span className="capacity-bar" aria-hidden="true">
                    <span
                      className={`capacity-bar__fill${full ? ' capacity-bar__fill--full' : ''}`}
                      style={{ width: `${Math.min(100, (row.filled / row.capacity) * 100)}%` }}
                    />
                  </span>
                </button>
                {row.myStatus === 'INVITED' && (
                  <button
                    type="button"
                    className="button button--small button--primary session-planner__join"
                    disabled={joiningId === row.id}
                    onClick={() => onJoin(row.id)}
                  >
                    {t('session.planner.join')}
                  </button>
                )}
                {SHORTLIST_SESSIONS_ENABLED && onVote && row.shortlistCandidates.length > 0 && !row.myVoteGameId && (
                  <div className="session-planner__vote">
                    <span className="muted">{t('session.planner.quickVote')}</span>
                    {row.shortlistCandidates.map((c) => (
                      <button
                        key={c.gameId}
                        type="button"
                        className="button button--small"
                        disabled={joiningId === row.id}
                        onClick={() => onVote(row.id, c.gameId)}
                      >
                        {c.title}
                      </button>
                    ))}
                  </div>
                )}
                <ErrorLine className="form-error" text={failure?.(row.id)} />
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

import { useMemo, useState } from 'react';

import { PLANNER_ROWS, upcomingLauncherSessions, type Session } from '../sessions/sessionsModel';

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
}: {
  sessions: Session[];
  viewerId: string | null;
  zone: string;
  onOpen(id: string): void;
  onJoin(id: string): void;
}) {
  const [view, setView] = useState<'accepted' | 'invites'>('accepted');
  const views = useMemo(() => plannerViews(sessions, viewerId), [sessions, viewerId]);
  const rows = upcomingLauncherSessions(views[view], viewerId, PLANNER_ROWS, zone);
  return (
    <section className="session-planner">
      <header>
        <h3>Upcoming Sessions</h3>
        <a href="/sessions/new/">Propose</a>
        <div role="group">
          <button type="button" aria-pressed={view === 'accepted'} onClick={() => setView('accepted')}>
            Accepted
          </button>
          <button type="button" aria-pressed={view === 'invites'} onClick={() => setView('invites')}>
            Invites ({views.invites.length})
          </button>
        </div>
      </header>
      {rows.length === 0 ? (
        <div className="empty-state">
          <p>No sessions here</p>
          <p>Propose a session to get started.</p>
          <a href="/sessions/new/">Propose session</a>
        </div>
      ) : (
        <ul>
          {rows.map((row) => (
            <li key={row.id}>
              <button type="button" className="session-planner__row" onClick={() => onOpen(row.id)}>
                <span>{row.game}</span>
                <span>Hosted by {row.host}</span>
                <span>
                  {row.day} {row.time}
                </span>
                <span>
                  {row.participants.slice(0, 4).join(' ')}
                  {row.participants.length > 4 ? ` +${row.participants.length - 4}` : ''}
                </span>
                <span
                  className={row.filled >= row.capacity ? 'bar bar--full' : 'bar'}
                  style={{ width: `${Math.min(100, (row.filled / row.capacity) * 100)}%` }}
                  aria-hidden="true"
                />
                <span>
                  {row.filled}/{row.capacity}
                </span>
              </button>
              {row.myStatus === 'INVITED' && (
                <button type="button" onClick={() => onJoin(row.id)}>
                  Join
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

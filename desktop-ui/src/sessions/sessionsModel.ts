// Planned sessions as the lists show them: order, status badges, schedule texts and actions.
import '../i18n/texts/session';
import { translate as t } from '../i18n/translate';
import { HOUR_MS, dayOffsetFromTodayInZone, formatUserDate, formatUserTime } from '../time/zones';

export type ParticipantStatus = 'INVITED' | 'ACCEPTED' | 'DECLINED';

export interface SessionParticipant {
  userId: string;
  status: ParticipantStatus;
  user?: { displayName?: string | null } | null;
}

export interface Session {
  id: string;
  creatorId: string;
  creator?: { displayName?: string | null } | null;
  title: string | null;
  hostNotes?: string | null;
  scheduledAt: string;
  seriesId: string | null;
  joinPolicy?: string | null;
  gameId: string;
  game?: { title?: string | null } | null;
  participants: SessionParticipant[];
  candidates?: Array<{ id: string; gameId: string; game?: { title?: string | null } | null }>;
  voteTallies?: Array<{ gameId: string; count: number }>;
  myVoteGameId?: string | null;
}

export const SESSIONS_PAGE_SIZE = 20;
export const LAUNCHER_SOCIAL_SESSIONS_LIMIT = 200;
export const PLANNER_ROWS = 8;

const timeOf = (session: Session) => Date.parse(session.scheduledAt);
const nowOf = (now?: number) => now ?? Date.now();

export function isSessionPast(session: Session, now?: number): boolean {
  return timeOf(session) < nowOf(now);
}

const accepted = (session: Session) => session.participants.filter((p) => p.status === 'ACCEPTED');

/** Full once at least four people, and everyone invited, accepted. */
export function isSessionFull(session: Session): boolean {
  return accepted(session).length >= Math.max(4, session.participants.length);
}

export function resolveSessionVoteAwareGameTitle(session: Session): string {
  const candidates = session.candidates ?? [];
  if (candidates.length === 0) return session.game?.title || t('session.list.gameFallback');
  const tallies = session.voteTallies?.length
    ? session.voteTallies
    : candidates.map((c) => ({ gameId: c.gameId, count: 0 }));
  const top = Math.max(...tallies.map((t) => t.count));
  if (!(top > 0)) return t('session.list.votingInProgress');
  const winners = tallies.filter((t) => t.count === top);
  if (winners.length > 1) return t('session.list.undecided');
  const winner = candidates.find((c) => c.gameId === winners[0].gameId);
  return winner?.game?.title || session.game?.title || t('session.list.gameFallback');
}

export function sessionDisplayTitle(session: Session): string {
  return resolveSessionVoteAwareGameTitle(session) || session.game?.title || t('session.list.sessionFallback');
}

/** Upcoming first, soonest first; then past sessions, latest first. */
export function mergeApiSessionsForList(sessions: Session[], now?: number): Session[] {
  const at = nowOf(now);
  const upcoming = sessions.filter((s) => timeOf(s) >= at).sort((a, b) => timeOf(a) - timeOf(b));
  const past = sessions.filter((s) => !(timeOf(s) >= at)).sort((a, b) => timeOf(b) - timeOf(a));
  return [...upcoming, ...past];
}

export interface PlannerRow {
  id: string;
  game: string;
  host: string;
  day: string;
  time: string;
  participants: string[];
  filled: number;
  capacity: number;
  myStatus: ParticipantStatus | undefined;
  /** The shortlist to vote on, when the session has one. */
  shortlistCandidates: Array<{ gameId: string; title: string }>;
  myVoteGameId: string | null;
}

const firstChar = (name: string | null | undefined) => {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? '?' : Array.from(trimmed)[0];
};

export function sessionDayText(session: Session, zone: string, now?: number): string {
  const offset = dayOffsetFromTodayInZone(timeOf(session), zone, nowOf(now));
  if (offset === 0) return t('session.list.dayToday');
  if (offset === 1) return t('session.list.dayTomorrow');
  return formatUserDate(session.scheduledAt, zone);
}

export function upcomingLauncherSessions(
  sessions: Session[],
  viewerId: string | null | undefined,
  count: number,
  zone: string,
  now?: number,
): PlannerRow[] {
  const at = nowOf(now);
  return sessions
    .filter((s) => timeOf(s) >= at - HOUR_MS)
    .sort((a, b) => timeOf(a) - timeOf(b))
    .slice(0, count)
    .map((session) => {
      const host = session.creator?.displayName || 'Host';
      const acceptedPeople = accepted(session);
      return {
        id: session.id,
        game: sessionDisplayTitle(session),
        host,
        day: sessionDayText(session, zone, at),
        time: formatUserTime(session.scheduledAt, zone),
        participants: acceptedPeople.length > 0 ? acceptedPeople.map((p) => firstChar(p.user?.displayName)) : [firstChar(host)],
        filled: acceptedPeople.length,
        capacity: Math.max(4, session.participants.length),
        myStatus: session.participants.find((p) => p.userId === viewerId)?.status,
        shortlistCandidates: (session.candidates ?? []).map((c) => ({
          gameId: c.gameId,
          title: c.game?.title || session.game?.title || t('session.list.gameFallback'),
        })),
        myVoteGameId: session.myVoteGameId ?? null,
      };
    });
}

export function sessionTimelineStatus(session: Session, viewerId: string | null | undefined, now?: number): string {
  if (isSessionPast(session, now)) return t('session.timeline.status.past');
  if (viewerId && session.creatorId === viewerId) return t('session.timeline.status.hosting');
  const mine = session.participants.find((p) => p.userId === viewerId)?.status;
  if (mine === 'INVITED') return t('session.timeline.status.invited');
  if (mine === 'DECLINED') return t('session.timeline.status.declined');
  if (mine === 'ACCEPTED') return t('session.timeline.status.joined');
  return isSessionFull(session) ? t('session.timeline.status.full') : t('session.timeline.status.scheduled');
}

export function sessionScheduleText(session: Session, zone: string, now?: number): string {
  const at = nowOf(now);
  const start = timeOf(session);
  if (isSessionPast(session, at)) return t('session.timeline.past');
  const left = start - at;
  if (left < 24 * HOUR_MS) {
    const hours = Math.floor(left / HOUR_MS);
    if (hours >= 1) return t('session.timeline.startsInHours', { hours });
    const minutes = Math.floor(left / 60_000);
    return minutes >= 1 ? t('session.timeline.startsInMinutes', { minutes }) : t('session.timeline.startsSoon');
  }
  const time = formatUserTime(start, zone);
  const offset = dayOffsetFromTodayInZone(start, zone, at);
  if (offset === 0) return t('session.timeline.todayAt', { time });
  if (offset === 1) return t('session.timeline.tomorrowAt', { time });
  return t('session.timeline.onDate', { date: formatUserDate(start, zone), time });
}

export function sessionInitials(session: Session): string[] {
  const named = session.participants
    .map((p) => (p.user?.displayName ?? '').trim())
    .filter((name) => name !== '')
    .map((name) => Array.from(name)[0]);
  if (named.length > 0) return named.slice(0, 4);
  const creator = (session.creator?.displayName ?? '').trim();
  return [creator === '' ? '?' : Array.from(creator)[0]];
}

export type PrimaryAction = 'join_invite' | 'join_open' | 'open_drawer';

export function sessionPrimaryAction(session: Session, viewerId: string | null | undefined, now?: number): PrimaryAction {
  const past = isSessionPast(session, now);
  const isCreator = !!viewerId && session.creatorId === viewerId;
  const mine = session.participants.find((p) => p.userId === viewerId);
  if (mine?.status === 'INVITED' && !isCreator && !past) return 'join_invite';
  if (viewerId && !isCreator && !mine && session.joinPolicy === 'OPEN' && !past && !isSessionFull(session)) {
    return 'join_open';
  }
  return 'open_drawer';
}

export function primaryActionLabel(action: PrimaryAction, session: Session, viewerId: string | null | undefined, now?: number): string {
  if (action !== 'open_drawer') return t('session.actions.joinSession');
  return viewerId && session.creatorId === viewerId && !isSessionPast(session, now)
    ? t('session.actions.openSession')
    : t('session.actions.viewDetails');
}

const SESSION_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** The public join link of a session, or null when the id is not a UUID. */
export function sessionInviteLink(siteOrigin: string, sessionId: string): string | null {
  if (!SESSION_UUID.test(sessionId)) return null;
  return `${siteOrigin.replace(/\/+$/, '')}/join/session/${encodeURIComponent(sessionId)}`;
}

/** The session id a "#session-{id}" fragment selects, or null. */
export function sessionIdFromHash(hash: string): string | null {
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  if (!text.startsWith('session-')) return null;
  const id = text.slice('session-'.length);
  if (id === '') return null;
  try {
    return decodeURIComponent(id);
  } catch {
    return id;
  }
}

/** Where the next page of sessions starts, or null when there is none. */
export function nextSessionsOffset(lastPage: { offset: number; length: number }, total: number): number | null {
  if (lastPage.length === 0) return null;
  const next = lastPage.offset + lastPage.length;
  return next < total ? next : null;
}

import { useCallback, useEffect, useMemo, useState } from 'react';

import { getApiErrorMessage, getApiLoadFailureHint } from '../api';
import { WEB_SITE_URL } from '../config/buildSettings';
import { confirmDialog } from '../frame/ConfirmDialog';
import { invalidateQueries, useLiteQuery } from '../social/queryLite';
import { showingText } from '../social/showing';
import { fetchFriendsForPicker, fetchSessionsPage, qk, sessionCalls } from '../social/socialApi';
import { useToast } from '../social/toast';
import { formatUserDateTime, resolveDisplayTimeZone } from '../time/zones';
import {
  isSessionPast,
  mergeApiSessionsForList,
  nextSessionsOffset,
  primaryActionLabel,
  SESSIONS_PAGE_SIZE,
  sessionDisplayTitle,
  sessionIdFromHash,
  sessionInitials,
  sessionInviteLink,
  sessionPrimaryAction,
  sessionScheduleText,
  sessionTimelineStatus,
  type Session,
} from './sessionsModel';

export interface Viewer {
  id: string;
  activityTimezone?: string | null;
}

interface Page {
  offset: number;
  items: Session[];
  total: number;
}

function useDebounced(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

/** Runs a session call and, once it succeeds, refetches every sessions list. */
export function useSessionParticipationMutations() {
  const [pending, setPending] = useState<string | null>(null);
  const run = useCallback(async (id: string, call: () => Promise<unknown>): Promise<boolean> => {
    setPending(id);
    try {
      await call();
      invalidateQueries(qk.sessionsRoot);
      return true;
    } catch {
      // Failures show nothing; the buttons become usable again.
      return false;
    } finally {
      setPending(null);
    }
  }, []);
  return {
    pending,
    respond: (id: string, status: 'ACCEPTED' | 'DECLINED') => run(id, () => sessionCalls.respond(id, status)),
    joinOpen: (id: string) => run(id, () => sessionCalls.joinOpen(id)),
    inviteParticipants: (id: string, userIds: string[]) => run(id, () => sessionCalls.invite(id, userIds)),
    leaveSession: (id: string) => run(id, () => sessionCalls.leave(id)),
  };
}

/** Asks, then leaves; true once the session was left. */
export async function confirmLeave(id: string, mutations: ReturnType<typeof useSessionParticipationMutations>): Promise<boolean> {
  const sure = await confirmDialog({
    message: 'Leave this session? You can be invited again later.',
    confirmLabel: 'Leave session',
    destructive: true,
  });
  return sure && (await mutations.leaveSession(id));
}

/** Asks, then removes the event or its whole series; true once it is gone. */
export async function confirmRemove(session: Session, series: boolean): Promise<boolean> {
  const question = series ? 'Remove the entire series (all occurrences)?' : 'Remove this event?';
  if (!(await confirmDialog({ message: question, confirmLabel: 'Confirm', destructive: true }))) return false;
  try {
    if (series && session.seriesId) await sessionCalls.removeSeries(session.seriesId);
    else await sessionCalls.remove(session.id);
    invalidateQueries(qk.sessionsRoot);
    return true;
  } catch {
    // The event stays; the button is usable again.
    return false;
  }
}

export function useCopyInviteLink() {
  const toast = useToast();
  return useCallback(
    async (sessionId: string) => {
      const link = sessionInviteLink(WEB_SITE_URL, sessionId);
      try {
        if (!link || !navigator.clipboard) throw new Error('no link');
        await navigator.clipboard.writeText(link);
        toast({ title: 'Invite link copied' });
      } catch {
        toast({ title: 'Could not copy the invite link', variant: 'destructive' });
      }
    },
    [toast],
  );
}

function replaceHash(id: string | null): void {
  const url = new URL(window.location.href);
  url.hash = id ? `session-${id}` : '';
  window.history.replaceState(window.history.state, '', id ? url.toString() : url.toString().replace(/#$/, ''));
}

export function SessionsPage({ viewer }: { viewer: Viewer }) {
  const zone = resolveDisplayTimeZone(viewer.activityTimezone ?? null);
  const [searchText, setSearchText] = useState('');
  const search = useDebounced(searchText.trim(), 300);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [showPast, setShowPast] = useState(false);
  const [pageCount, setPageCount] = useState(1);
  const [loadingMore, setLoadingMore] = useState(false);

  useEffect(() => setPageCount(1), [search]);

  const timeline = useLiteQuery<Page[]>(
    qk.sessionsTimeline(viewer.id, search),
    async () => {
      const pages: Page[] = [];
      let offset = 0;
      for (let i = 0; i < pageCount; i++) {
        const { items, total } = await fetchSessionsPage({ offset, limit: SESSIONS_PAGE_SIZE, search });
        pages.push({ offset, items, total });
        const next = nextSessionsOffset({ offset, length: items.length }, total);
        if (next === null) break;
        offset = next;
      }
      return pages;
    },
    { staleMs: 300_000 },
  );

  const pages = timeline.data ?? [];
  const last = pages[pages.length - 1];
  const total = last?.total ?? 0;
  const sessions = useMemo(() => mergeApiSessionsForList(pages.flatMap((p) => p.items)), [pages]);
  const nextOffset = last ? nextSessionsOffset({ offset: last.offset, length: last.items.length }, total) : null;

  const loadMore = () => {
    setLoadingMore(true);
    setPageCount((n) => n + 1);
  };
  useEffect(() => {
    if (pageCount > 1 && pages.length < pageCount && !timeline.loading) timeline.refetch();
    // Only a new page count asks for another page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pageCount]);
  useEffect(() => {
    if (pages.length >= pageCount) setLoadingMore(false);
  }, [pages.length, pageCount]);

  // The fragment selects a session: on load, when it changes and when the list changes.
  useEffect(() => {
    const apply = () => {
      const id = sessionIdFromHash(window.location.hash);
      if (id) setSelectedId(id);
    };
    apply();
    window.addEventListener('hashchange', apply);
    return () => window.removeEventListener('hashchange', apply);
  }, [sessions]);

  const open = (id: string) => {
    setSelectedId(id);
    replaceHash(id);
  };
  const close = () => {
    setSelectedId(null);
    replaceHash(null);
  };

  const now = Date.now();
  const upcoming = sessions.filter((s) => !isSessionPast(s, now));
  const past = sessions.filter((s) => isSessionPast(s, now));
  const mutations = useSessionParticipationMutations();
  const copyLink = useCopyInviteLink();
  const selected = sessions.find((s) => s.id === selectedId);
  const showing = showingText(sessions.length, total);

  let body;
  if (timeline.loading) body = <p>Loading…</p>;
  else if (timeline.error && sessions.length === 0) {
    const message = getApiErrorMessage(timeline.error, '');
    body = (
      <p role="alert">
        Could not load sessions{message ? `: ${message}` : ''}. {getApiLoadFailureHint(timeline.error)}
      </p>
    );
  } else if (sessions.length === 0 && search === '') {
    body = (
      <div className="empty-state">
        <h2>No upcoming sessions yet</h2>
        <p>Plan a game with friends and send invites from one place.</p>
        <a href="/sessions/new/">New session</a>
      </div>
    );
  } else if (sessions.length === 0) {
    body = (
      <div className="empty-state">
        <h2>No sessions match your search</h2>
        <p>Try a different title, host name, or clear the search.</p>
        <button type="button" onClick={() => setSearchText('')}>
          Clear search
        </button>
      </div>
    );
  } else {
    const item = (s: Session) => (
      <SessionTimelineItem
        key={s.id}
        session={s}
        viewerId={viewer.id}
        zone={zone}
        now={now}
        selected={s.id === selectedId}
        pending={mutations.pending === s.id}
        onOpen={() => open(s.id)}
        onJoinInvite={() => void mutations.respond(s.id, 'ACCEPTED')}
        onJoinOpen={() => void mutations.joinOpen(s.id)}
        onCopyLink={() => void copyLink(s.id)}
        onLeave={() => void confirmLeave(s.id, mutations).then((left) => left && s.id === selectedId && close())}
        onRemove={(series) => void confirmRemove(s, series).then((gone) => gone && s.id === selectedId && close())}
      />
    );
    body = (
      <>
        <ul aria-label="Upcoming sessions">{upcoming.map(item)}</ul>
        {past.length > 0 && (
          <section>
            <button type="button" aria-expanded={showPast} onClick={() => setShowPast((v) => !v)}>
              Past sessions ({past.length}) {showPast ? '−' : '+'}
            </button>
            {showPast && <ul>{past.map(item)}</ul>}
          </section>
        )}
        {nextOffset !== null && (
          <button type="button" onClick={loadMore} disabled={loadingMore}>
            {loadingMore ? 'Loading…' : 'Load more'}
          </button>
        )}
      </>
    );
  }

  return (
    <main className="sessions-page" aria-label="Sessions" data-page="Sessions">
      <header>
        <h1>Your upcoming games</h1>
        <p>Where and when you're playing</p>
        <a href="/sessions/new/">New session</a>
      </header>
      <input
        type="search"
        placeholder="Search sessions…"
        aria-label="Search sessions…"
        value={searchText}
        onChange={(e) => setSearchText(e.target.value)}
      />
      {showing && <p>{showing}</p>}
      {body}
      {selectedId && (
        <SessionDetailDrawer
          session={selected}
          viewerId={viewer.id}
          zone={zone}
          now={now}
          mutations={mutations}
          onCopyLink={() => void copyLink(selectedId)}
          onClose={close}
        />
      )}
    </main>
  );
}

interface ItemProps {
  session: Session;
  viewerId: string;
  zone: string;
  now: number;
  selected: boolean;
  pending: boolean;
  onOpen(): void;
  onJoinInvite(): void;
  onJoinOpen(): void;
  onCopyLink(): void;
  onLeave(): void;
  onRemove(series: boolean): void;
}

export function SessionTimelineItem(props: ItemProps) {
  const { session, viewerId, zone, now, selected, pending } = props;
  const title = sessionDisplayTitle(session);
  const action = sessionPrimaryAction(session, viewerId, now);
  const past = isSessionPast(session, now);
  const isCreator = session.creatorId === viewerId;
  const mine = session.participants.find((p) => p.userId === viewerId);
  const [menuOpen, setMenuOpen] = useState(false);
  const primary = () => {
    if (action === 'join_invite') props.onJoinInvite();
    else if (action === 'join_open') props.onJoinOpen();
    else props.onOpen();
  };
  return (
    <li
      id={`session-${session.id}`}
      className={`session-item${past ? ' session-item--past' : ''}${selected ? ' session-item--selected' : ''}`}
      tabIndex={0}
      onClick={props.onOpen}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          props.onOpen();
        }
      }}
    >
      <span className="session-item__tile">{Array.from(title)[0]?.toUpperCase()}</span>
      <span className="session-item__title">{title}</span>
      <span className="session-item__badge">{sessionTimelineStatus(session, viewerId, now)}</span>
      <span className="session-item__when">{sessionScheduleText(session, zone, now)}</span>
      <span className="session-item__people">
        {sessionInitials(session).join(' ')} With {session.participants.length} people
      </span>
      <button
        type="button"
        disabled={action !== 'open_drawer' && pending}
        onClick={(e) => {
          e.stopPropagation();
          primary();
        }}
      >
        {primaryActionLabel(action, session, viewerId, now)}
      </button>
      <span onClick={(e) => e.stopPropagation()}>
        <button type="button" aria-label="More session actions" onClick={() => setMenuOpen((v) => !v)}>
          ⋯
        </button>
        {menuOpen && (
          <span role="menu">
            <button role="menuitem" type="button" onClick={props.onOpen}>
              View details
            </button>
            {(isCreator || mine?.status === 'ACCEPTED') && (
              <button role="menuitem" type="button" onClick={props.onCopyLink}>
                Copy invite link
              </button>
            )}
            {isCreator && !past && (
              <button role="menuitem" type="button" onClick={props.onOpen}>
                Invite friends
              </button>
            )}
            {mine?.status === 'ACCEPTED' && !isCreator && !past && (
              <button role="menuitem" type="button" onClick={props.onLeave}>
                Leave session
              </button>
            )}
            {isCreator && !past && (
              <>
                <hr />
                <button role="menuitem" type="button" onClick={props.onOpen}>
                  Edit name and notes
                </button>
                <button role="menuitem" type="button" onClick={() => props.onRemove(false)}>
                  Remove event
                </button>
                {session.seriesId && (
                  <button role="menuitem" type="button" onClick={() => props.onRemove(true)}>
                    Remove series
                  </button>
                )}
              </>
            )}
          </span>
        )}
      </span>
    </li>
  );
}

interface DrawerProps {
  session: Session | undefined;
  viewerId: string;
  zone: string;
  now: number;
  mutations: ReturnType<typeof useSessionParticipationMutations>;
  onCopyLink(): void;
  onClose(): void;
}

export function SessionDetailDrawer({ session, viewerId, zone, now, mutations, onCopyLink, onClose }: DrawerProps) {
  const title = session ? sessionDisplayTitle(session) : 'Session details';
  const close = (
    <button type="button" onClick={onClose}>
      Close
    </button>
  );
  if (!session) {
    return (
      <aside role="dialog" aria-label={title} className="session-drawer">
        <h2>{title}</h2>
        <p>Participants, notes, and actions</p>
        {close}
      </aside>
    );
  }
  const past = isSessionPast(session, now);
  const isCreator = session.creatorId === viewerId;
  const mine = session.participants.find((p) => p.userId === viewerId);
  const others = session.participants.filter((p) => p.userId !== session.creatorId);
  const pending = mutations.pending === session.id;
  const leave = async () => {
    if (await confirmLeave(session.id, mutations)) onClose();
  };
  const remove = async (series: boolean) => {
    if (await confirmRemove(session, series)) onClose();
  };
  return (
    <aside role="dialog" aria-label={title} className="session-drawer">
      <h2>{title}</h2>
      <p>Participants, notes, and actions</p>
      {session.seriesId && <span className="badge">Series</span>}
      {past && <span className="badge">Past</span>}
      {session.title && session.title !== title && <p>{session.title}</p>}
      <p>{formatUserDateTime(session.scheduledAt, zone)}</p>
      <p>
        Host: {session.creator?.displayName || 'Host'} · {session.participants.length} people
      </p>
      {isCreator && <SessionEditor session={session} />}
      {!isCreator && session.hostNotes?.trim() && (
        <section>
          <h3>Host notes</h3>
          <p>{session.hostNotes}</p>
        </section>
      )}
      {mine && !isCreator && (
        <p>
          Your response: {mine.status === 'ACCEPTED' ? 'Accepted' : mine.status === 'DECLINED' ? 'Declined' : 'Pending'}
        </p>
      )}
      {isCreator && others.length > 0 && (
        <p>
          Accepted invites: {others.filter((p) => p.status === 'ACCEPTED').length}/{others.length}
        </p>
      )}
      {isCreator && !past && <SessionInvitePanel session={session} mutations={mutations} />}
      <div className="session-drawer__actions">
        {(isCreator || mine?.status === 'ACCEPTED') && (
          <button type="button" onClick={onCopyLink}>
            Copy invite link
          </button>
        )}
        {session.joinPolicy === 'OPEN' && !isCreator && !mine && !past && (
          <button type="button" disabled={pending} onClick={() => void mutations.joinOpen(session.id)}>
            {pending ? 'Joining…' : 'Join session'}
          </button>
        )}
        {mine?.status === 'INVITED' && !isCreator && (
          <>
            <button type="button" disabled={pending} onClick={() => void mutations.respond(session.id, 'ACCEPTED')}>
              Accept
            </button>
            <button type="button" disabled={pending} onClick={() => void mutations.respond(session.id, 'DECLINED')}>
              Decline
            </button>
          </>
        )}
        {mine?.status === 'ACCEPTED' && !isCreator && !past && (
          <button type="button" onClick={() => void leave()}>
            Leave session
          </button>
        )}
        {isCreator && (
          <button type="button" onClick={() => void remove(false)}>
            Remove event
          </button>
        )}
        {isCreator && session.seriesId && (
          <button type="button" onClick={() => void remove(true)}>
            Remove series
          </button>
        )}
      </div>
      {close}
    </aside>
  );
}

function SessionEditor({ session }: { session: Session }) {
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(session.title ?? '');
  const [notes, setNotes] = useState(session.hostNotes ?? '');
  const [saving, setSaving] = useState(false);
  if (!editing) {
    return (
      <>
        {session.hostNotes?.trim() && (
          <section>
            <h3>Host notes</h3>
            <p>{session.hostNotes}</p>
          </section>
        )}
        <button
          type="button"
          className="link"
          onClick={() => {
            setName(session.title ?? '');
            setNotes(session.hostNotes ?? '');
            setEditing(true);
          }}
        >
          Edit name and notes
        </button>
      </>
    );
  }
  const save = async () => {
    setSaving(true);
    try {
      await sessionCalls.edit(session.id, { title: name.trim() || null, hostNotes: notes.trim() || null });
      invalidateQueries(qk.sessionsRoot);
      setEditing(false);
    } catch {
      // The fields keep what was typed; saving can be tried again.
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <label>
        Session name
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label>
        Notes for participants
        <textarea value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <button type="submit" disabled={saving}>
        Save
      </button>
      <button type="button" onClick={() => setEditing(false)}>
        Cancel
      </button>
    </form>
  );
}

function SessionInvitePanel({
  session,
  mutations,
}: {
  session: Session;
  mutations: ReturnType<typeof useSessionParticipationMutations>;
}) {
  const picker = useLiteQuery(qk.friendsPicker, fetchFriendsForPicker, { staleMs: 60_000 });
  const toast = useToast();
  const [chosen, setChosen] = useState<string[]>([]);
  const [sending, setSending] = useState(false);
  const candidates = (picker.data?.friends ?? []).filter(
    (f) => f.id !== session.creatorId && !session.participants.some((p) => p.userId === f.id),
  );
  const send = async () => {
    const ids = chosen;
    setChosen([]);
    setSending(true);
    const ok = await mutations.inviteParticipants(session.id, ids);
    setSending(false);
    if (ok) toast({ title: 'Invites sent' });
  };
  return (
    <section className="session-invite">
      {candidates.length === 0 ? (
        <p>All friends are already on this session, or your friends list is empty.</p>
      ) : (
        <ul className="participant-grid">
          {candidates.map((f) => (
            <li key={f.id}>
              <button
                type="button"
                aria-pressed={chosen.includes(f.id)}
                onClick={() => setChosen((c) => (c.includes(f.id) ? c.filter((x) => x !== f.id) : [...c, f.id]))}
              >
                {f.displayName}
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" disabled={sending || chosen.length === 0} onClick={() => void send()}>
        {sending ? 'Loading…' : 'Send invites'}
      </button>
    </section>
  );
}

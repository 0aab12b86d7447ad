import { useEffect, useMemo, useState } from 'react';

import { CAPTCHA_SITE_KEY } from '../config/buildSettings';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import {
  FRIENDS_PAGE_SIZE,
  avatarGradient,
  friendInitials,
  mapFriendsPayloadToLauncherRows,
  normalizeFriendsPayload,
  sortFriendsByName,
  type FriendRow,
  type FriendsPayload,
} from './friendsModel';
import { invalidateQueries, useLiteQuery } from './queryLite';
import { showingText } from './showing';
import {
  fetchFriendsPage,
  fetchWeeklyActivity,
  friendRequests,
  postFriendEmailInvite,
  postFriendRequestByUserId,
  qk,
  searchUsersByDisplayName,
} from './socialApi';
import { useDebouncedUserSearch } from './useDebouncedUserSearch';

export interface FriendsViewer {
  id: string;
  activityTimezone?: string | null;
}

function useDebounced(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

const refreshFriends = () => invalidateQueries(qk.friendsRoot);

function FriendSearchAndInvite({ setMessage }: { setMessage(text: string | null): void }) {
  const [text, setText] = useState('');
  const search = useDebouncedUserSearch(text, searchUsersByDisplayName);
  const [sending, setSending] = useState(false);
  const [emailOpen, setEmailOpen] = useState(false);
  const [email, setEmail] = useState('');
  // Filled by the security check once it is on the page.
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const captchaEnabled = CAPTCHA_SITE_KEY.trim() !== '';

  const send = async (userId: string) => {
    setMessage(null);
    setSending(true);
    try {
      await postFriendRequestByUserId(userId);
      refreshFriends();
      setMessage('Invitation sent.');
      setText('');
    } catch {
      setMessage('Could not send invitation.');
    } finally {
      setSending(false);
    }
  };

  const sendEmail = async () => {
    setMessage(null);
    if (captchaEnabled && !captchaToken) {
      setMessage('Complete the security check to continue.');
      return;
    }
    setSending(true);
    try {
      await postFriendEmailInvite(email.trim(), captchaToken);
      refreshFriends();
      setMessage('If they do not have Quillmar yet, we emailed them a sign-up link.');
      setEmail('');
      setCaptchaToken(null);
    } catch {
      setMessage('Could not send invitation.');
    } finally {
      setSending(false);
    }
  };

  return (
    <section className="friend-search">
      <input
        type="search"
        placeholder="Search by display name"
        aria-label="Search by display name"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {search.loading && <p>Loading…</p>}
      {text.trim().length >= 2 && (
        <ul>
          {search.results.map((user) => (
            <li key={user.id}>
              {user.displayName}
              <button type="button" disabled={sending} onClick={() => void send(user.id)}>
                Send invitation
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="link" onClick={() => setEmailOpen((v) => !v)}>
        {emailOpen ? 'Hide email invite' : 'Invite someone not on Quillmar yet'}
      </button>
      {emailOpen && (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void sendEmail();
          }}
        >
          <input type="email" placeholder="friend@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
          <button type="submit" disabled={sending}>
            Send email invite
          </button>
        </form>
      )}
    </section>
  );
}

export function LauncherFriendsList({
  rows,
  pending,
  fill = false,
}: {
  rows: FriendRow[];
  pending?: FriendsPayload['pendingIncoming'];
  fill?: boolean;
}) {
  const sorted = useMemo(() => sortFriendsByName(rows), [rows]);
  return (
    <section className="friends-list" style={fill ? { height: 420, maxHeight: '50vh', minHeight: 200, overflowY: 'auto' } : undefined}>
      <header>
        <h3>Friends</h3>
        <span>{rows.length === 1 ? '1 friend' : `${rows.length} friends`}</span>
        <a href="/friends/">Add friend</a>
      </header>
      {pending && pending.length > 0 && (
        <div className="friends-list__invites">
          <h4>Invites</h4>
          {pending.slice(0, 3).map((r) => (
            <span key={r.id}>{r.sender?.displayName || '-'}</span>
          ))}
          <a href="/friends/">View all →</a>
        </div>
      )}
      <ul>
        {sorted.map((row) => (
          <li key={row.id}>
            <span className="avatar" aria-hidden="true" style={{ background: avatarGradient(row.hue) }}>
              {friendInitials(row.name)}
            </span>
            {row.name}
          </li>
        ))}
      </ul>
    </section>
  );
}

function SharedPlaytimePanel({ viewer, friends }: { viewer: FriendsViewer; friends: FriendRow[] }) {
  const [friendId, setFriendId] = useState('');
  const activity = useLiteQuery(qk.weeklyWithFriend(viewer.id, friendId), () => fetchWeeklyActivity([viewer.id, friendId]), {
    enabled: friendId !== '',
  });
  const friendLayer = activity.data?.layers?.find((l) => l.userId === friendId);
  return (
    <section className="shared-playtime">
      <h2>Shared playtime</h2>
      <p>
        Pick a friend to see when you are both usually online (all games from launcher sessions). Teal cells mark sweet
        spots: hours where your weekly patterns overlap most. Which game you play comes later.
      </p>
      {friends.length > 0 && (
        <label>
          Friend
          <select value={friendId} onChange={(e) => setFriendId(e.target.value)}>
            <option value="">Select…</option>
            {friends.map((f) => (
              <option key={f.id} value={f.id}>
                {f.name}
              </option>
            ))}
          </select>
        </label>
      )}
      {friendId !== '' &&
        (activity.loading ? (
          <p>Loading heatmap…</p>
        ) : activity.error ? (
          <p role="alert">Could not load heatmap. Try again in a moment.</p>
        ) : friendLayer && !friendLayer.included && friendLayer.reason === 'private' ? (
          <p>This friend does not share their activity schedule with friends (account settings).</p>
        ) : activity.data ? (
          <WeeklyActivityHeatmap activity={activity.data} timeZone={viewer.activityTimezone ?? null} viewerId={viewer.id} />
        ) : null)}
    </section>
  );
}

export function FriendsPage({ viewer }: { viewer: FriendsViewer }) {
  const [message, setMessage] = useState<string | null>(null);
  const [listText, setListText] = useState('');
  const search = useDebounced(listText.trim(), 300);
  const [pageCount, setPageCount] = useState(1);
  useEffect(() => setPageCount(1), [search]);

  const list = useLiteQuery(
    qk.friendsPage(0, search),
    async () => {
      const pages: Array<{ payload: FriendsPayload; total: number }> = [];
      let offset = 0;
      for (let i = 0; i < pageCount; i++) {
        const page = await fetchFriendsPage(offset, FRIENDS_PAGE_SIZE, search || undefined);
        pages.push(page);
        offset += page.payload.friends.length;
        if (page.payload.friends.length === 0 || offset >= page.total) break;
      }
      const first = pages[0]?.payload;
      return {
        payload: normalizeFriendsPayload({
          friends: pages.flatMap((p) => p.payload.friends),
          pendingIncoming: first?.pendingIncoming,
          pendingOutgoing: first?.pendingOutgoing,
        }),
        total: pages[pages.length - 1]?.total ?? 0,
      };
    },
    { staleMs: 300_000 },
  );
  useEffect(() => {
    if (pageCount > 1) list.refetch();
    // Only a new page count asks for another page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pageCount]);

  const payload = list.data?.payload;
  const total = list.data?.total ?? 0;
  const rows = useMemo(() => mapFriendsPayloadToLauncherRows(payload), [payload]);
  const showing = showingText(rows.length, total);

  const act = async (call: () => Promise<unknown>) => {
    try {
      await call();
      refreshFriends();
    } catch {
      // The lists stay as they are; the buttons are usable again.
    }
  };

  return (
    <main className="friends-page" aria-label="Friends" data-page="Friends">
      <h1>Friends</h1>
      <p>Search by display name to add friends on Quillmar, or email someone who is not signed up yet.</p>
      <FriendSearchAndInvite setMessage={setMessage} />
      {message && <p role="status">{message}</p>}
      {list.loading && !payload && <p>Loading…</p>}
      <section>
        <h2>Incoming invites</h2>
        {(payload?.pendingIncoming.length ?? 0) === 0 ? (
          <p>No pending invitations.</p>
        ) : (
          <ul>
            {payload!.pendingIncoming.map((r) => (
              <li key={r.id}>
                {r.sender?.displayName || 'Unknown'}
                <button type="button" onClick={() => void act(() => friendRequests.accept(r.id))}>
                  Accept
                </button>
                <button type="button" onClick={() => void act(() => friendRequests.reject(r.id))}>
                  Decline
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section>
        <h2>Friends list</h2>
        <input
          type="search"
          placeholder="Search friends…"
          aria-label="Search friends…"
          value={listText}
          onChange={(e) => setListText(e.target.value)}
        />
        {showing && <p>{showing}</p>}
        {rows.length === 0 ? <p>You have no friends yet.</p> : <LauncherFriendsList rows={rows} fill />}
        {rows.length < total && (
          <button type="button" disabled={list.loading} onClick={() => setPageCount((n) => n + 1)}>
            Load more
          </button>
        )}
      </section>
      <SharedPlaytimePanel viewer={viewer} friends={rows} />
      <section>
        <h2>Sent invites</h2>
        <ul>
          {payload?.pendingOutgoing.map((r) => (
            <li key={r.id}>
              {r.receiver?.displayName || 'Unknown'}
              <button type="button" onClick={() => void act(() => friendRequests.cancel(r.id))}>
                Cancel
              </button>
            </li>
          ))}
        </ul>
      </section>
    </main>
  );
}

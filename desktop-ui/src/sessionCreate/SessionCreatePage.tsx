import { useEffect, useMemo, useRef, useState } from 'react';

import { api, getApiErrorMessage } from '../api';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { fetchAllLibraryEntriesWithOfflineFallback } from '../offline/library';
import { invalidateQueries, useLiteQuery } from '../social/queryLite';
import { fetchFriendsForPicker, fetchWeeklyActivity, qk } from '../social/socialApi';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import {
  formatUserTime,
  minDatetimeLocalInZone,
  resolveDisplayTimeZone,
  utcMsFromLocalPlanYmdHour,
} from '../time/zones';
import {
  buildClassicRequest,
  channelPostFailureText,
  clampOccurrences,
  gridScaleForZone,
  initialRange,
  nearestDateWithWeekday,
  scheduledAtFromPlan,
  takeDraft,
  type ClassicForm,
  type PlanRange,
  type Recurrence,
} from './planning';

interface SharedGame {
  id: string;
  title: string;
  genre?: string | null;
  coverUrl?: string | null;
}

interface CreatedSession {
  id: string;
  discordChannelPost?: string | null;
  discordChannelPostError?: string | null;
}

const CREATE_PATH = '/sessions/new/';

function initialForm(gameId: string): ClassicForm {
  return {
    gameId,
    title: '',
    hostNotes: '',
    scheduledAt: '',
    recurrence: 'NONE',
    occurrences: 2,
    participantUserIds: [],
    discordInviteMode: 'friends',
    discordGuildId: '',
    discordChannelId: '',
  };
}

/** Restores a draft saved before a Discord round trip, once, and tidies the URL. */
function readOpeningState(initialGameId: string): { form: ClassicForm; message: string | null } {
  const params = new URLSearchParams(window.location.search);
  const linked = params.get('discordLinked') === '1';
  const failed = params.has('discordError');
  const snapshot = takeDraft(window.sessionStorage, 'classic', linked);
  if (linked || failed) window.history.replaceState(window.history.state, '', CREATE_PATH);
  const form = snapshot ? { ...initialForm(initialGameId), ...snapshot } : initialForm(initialGameId);
  const message = linked
    ? 'Discord connected. You can create the session when ready.'
    : failed
      ? 'Could not connect Discord. Try again or connect from Account.'
      : null;
  return { form, message };
}

export function SessionCreatePage({
  viewer,
  initialGameId = '',
}: {
  viewer: { id: string; activityTimezone?: string | null };
  initialGameId?: string;
}) {
  const zone = resolveDisplayTimeZone(viewer.activityTimezone ?? null);
  const scale = gridScaleForZone(zone);
  const [opening] = useState(() => readOpeningState(initialGameId));
  const [form, setForm] = useState<ClassicForm>(opening.form);
  const [minLocal] = useState(() => minDatetimeLocalInZone(zone));
  const [error, setError] = useState<string | null>(null);
  const [discordMessage] = useState<string | null>(opening.message);
  const [creating, setCreating] = useState(false);
  const [range, setRange] = useState<PlanRange | null>(null);
  const [anchor, setAnchor] = useState<{ day: number; hour: number } | null>(null);
  const [planDate, setPlanDate] = useState(() => nearestDateWithWeekday(3, zone, scale));
  const update = (patch: Partial<ClassicForm>) => setForm((f) => ({ ...f, ...patch }));

  const picker = useLiteQuery(qk.friendsPicker, fetchFriendsForPicker, { staleMs: 60_000 });
  const friends = picker.data?.friends ?? [];
  const effective = form.participantUserIds.filter((id) => friends.some((f) => f.id === id));
  const sharedKey = ['games', 'shared', [...effective].sort().join(',')];
  const shared = useLiteQuery(
    sharedKey,
    async () => (await api.post<SharedGame[]>('/games/shared', { participantUserIds: effective })).data ?? [],
    { enabled: effective.length > 0 },
  );
  const library = useLiteQuery(['games'], () => fetchAllLibraryEntriesWithOfflineFallback({ sortField: 'title', sortDir: 'asc' }), {
    staleMs: 300_000,
  });
  const activity = useLiteQuery(qk.weeklyNewSession(viewer.id, form.participantUserIds), () =>
    fetchWeeklyActivity([viewer.id, ...form.participantUserIds]),
  );

  const sharedGames = effective.length > 0 ? (shared.data ?? []) : [];
  const libraryGames = useMemo(
    () =>
      [...(library.data ?? [])]
        .map((e) => ({ id: e.gameId, title: String((e as { title?: unknown }).title ?? '') }))
        .sort((a, b) => a.title.localeCompare(b.title, 'en')),
    [library.data],
  );
  const titleOf = (id: string) => sharedGames.find((g) => g.id === id)?.title ?? libraryGames.find((g) => g.id === id)?.title;
  const chosenTitle = form.gameId ? titleOf(form.gameId) : undefined;

  // The initial range is chosen once per participant set, so refreshes never move the user's choice.
  const rangeFor = useRef<string | null>(null);
  const participantsText = form.participantUserIds.join(',');
  useEffect(() => {
    if (!activity.data || rangeFor.current === participantsText) return;
    rangeFor.current = participantsText;
    const chosen = initialRange(activity.data, zone);
    setRange(chosen);
    setPlanDate(nearestDateWithWeekday(chosen.day, zone, scale));
  }, [activity.data, participantsText, zone, scale]);

  useEffect(() => {
    if (!range) return;
    update({ scheduledAt: scheduledAtFromPlan(planDate, range.startH, zone, scale, minLocal) });
  }, [range, planDate, zone, scale, minLocal]);

  const onCellClick = (day: number, hour: number) => {
    if (!anchor || anchor.day !== day) {
      setAnchor({ day, hour });
      return;
    }
    setRange({ day, startH: Math.min(anchor.hour, hour), endH: Math.max(anchor.hour, hour) });
    setAnchor(null);
    setPlanDate(nearestDateWithWeekday(day, zone, scale));
  };

  const hourLabel = (h: number) =>
    h === 24
      ? formatUserTime(utcMsFromLocalPlanYmdHour(planDate, 23, zone) + 3_600_000, zone)
      : formatUserTime(utcMsFromLocalPlanYmdHour(planDate, h, zone), zone);

  const toggleFriend = (id: string) =>
    update({
      participantUserIds: form.participantUserIds.includes(id)
        ? form.participantUserIds.filter((x) => x !== id)
        : [...form.participantUserIds, id],
    });

  const chooseGame = (game: { id: string; title: string }) => {
    if (form.gameId === game.id) update({ gameId: '' });
    else update({ gameId: game.id, title: form.title.trim() === '' ? game.title : form.title });
  };

  const submit = async () => {
    setError(null);
    const built = buildClassicRequest(form, {
      zone,
      effectiveParticipants: effective,
      sharedGameIds: shared.data && effective.length > 0 ? shared.data.map((g) => g.id) : null,
      discordLinked: false,
    });
    if ('error' in built) {
      setError(built.error);
      return;
    }
    setCreating(true);
    try {
      const res = await api.post<CreatedSession>('/sessions', built.request);
      try {
        window.sessionStorage.removeItem('quillmar:sessionCreateDraft');
      } catch {
        // No storage: nothing to remove.
      }
      invalidateQueries(qk.sessionsRoot);
      if (res.data?.discordChannelPost === 'failed') {
        setError(channelPostFailureText(res.data.discordChannelPostError));
        return;
      }
      shellRouterReplace(pageRouter, `/sessions/#session-${res.data.id}`);
    } catch (e) {
      setError(getApiErrorMessage(e, 'Could not create session. Check game, friends, and date.'));
    } finally {
      setCreating(false);
    }
  };

  return (
    <main className="session-create" aria-label="Plan a game" data-page="Plan a game">
      <a href="/sessions/">Sessions</a>
      <h1>Plan a game</h1>
      <p>
        Invite friends who already accepted your request. Shared games are titles everyone in the group owns. On Schedule,
        the grid uses overall play time. Pick a range, then set the exact start time.
      </p>

      <section>
        <h2>1. Who are you playing with?</h2>
        <p>Select one or more friends. They receive in-app and email invites; Discord DMs follow each person's Account settings.</p>
        {friends.length === 0 ? (
          <p>
            You have no friends yet. <a href="/friends/">Add by email</a>.
          </p>
        ) : (
          <ul className="participant-grid">
            {friends.map((f) => (
              <li key={f.id}>
                <button type="button" aria-pressed={form.participantUserIds.includes(f.id)} onClick={() => toggleFriend(f.id)}>
                  {f.displayName}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section>
        <h2>2. Shared game</h2>
        {effective.length === 0 ? (
          <>
            <p>
              Optionally select friends above to see only games shared by you and all selected friends. You can also plan
              solo and pick a game from the list below.
            </p>
            <label>
              Game (without selecting friends)
              <select value={form.gameId} onChange={(e) => update({ gameId: e.target.value, title: form.title.trim() === '' ? (titleOf(e.target.value) ?? '') : form.title })}>
                <option value="">Select…</option>
                {libraryGames.map((g) => (
                  <option key={g.id} value={g.id}>
                    {g.title}
                  </option>
                ))}
              </select>
            </label>
          </>
        ) : (
          <>
            {form.gameId && shared.data && shared.data.length > 0 && !shared.data.some((g) => g.id === form.gameId) && (
              <p role="note">
                {libraryGames.find((g) => g.id === form.gameId)?.title ?? 'This game'} is in your library but not shared with
                everyone you invited. Pick a title from the group list below, or remove friends to plan solo with your own pick.
              </p>
            )}
            <p>
              {shared.loading
                ? 'Loading shared games…'
                : effective.length === 1
                  ? `Shared with 1 friend: ${sharedGames.length} titles`
                  : `Shared by you and all ${effective.length} friends: ${sharedGames.length} titles`}
            </p>
            <ul className="game-grid">
              {sharedGames.map((g) => (
                <li key={g.id}>
                  <button
                    type="button"
                    aria-label={`${form.gameId === g.id ? 'Deselect' : 'Select'} ${g.title}`}
                    onClick={() => chooseGame(g)}
                  >
                    {g.coverUrl && <img src={g.coverUrl} alt="" />}
                    <span>{form.gameId === g.id ? `Selected · ${g.title}` : g.title}</span>
                    {g.genre && <span>{g.genre}</span>}
                  </button>
                </li>
              ))}
            </ul>
            {!shared.loading && sharedGames.length === 0 && (
              <p>
                No games shared by the entire group. Everyone must have the same title in their library (for example after
                Steam and Epic sync).
              </p>
            )}
          </>
        )}
        <p>{form.gameId && !chosenTitle ? 'Pick a game on the Game step first.' : `Game for this session: ${chosenTitle ?? ''}`}</p>
      </section>

      <section>
        <h2>3. Shared windows and schedule</h2>
        <p>
          Heatmap for you and selected friends uses overall play time (all titles), not a single picked game. Sweet spot marks
          overlapping activity. You can choose a wider range than one cell.
        </p>
        {activity.loading && <p>Loading heatmap…</p>}
        {activity.error !== undefined && !activity.data ? (
          <div>
            <p>Could not load heatmap.</p>
            <h3>Session start</h3>
            <p>Heatmap is unavailable. Set date and start time manually.</p>
            <label>
              Date and start time (local)
              <input type="datetime-local" min={minLocal} value={form.scheduledAt} onChange={(e) => update({ scheduledAt: e.target.value })} />
            </label>
          </div>
        ) : (
          activity.data && (
            <WeeklyActivityHeatmap
              activity={activity.data}
              timeZone={zone}
              viewerId={viewer.id}
              interaction={{ range, pendingAnchor: anchor, onCellClick }}
            />
          )
        )}
        {range && (
          <div>
            <h3>Range, date, and session start</h3>
            <p>
              Hours use one shared scale (same as heatmap and telemetry); shown here in your timezone ({zone}). You can
              fine-tune exact start time below.
            </p>
            <label>
              From
              <select
                value={range.startH}
                onChange={(e) => {
                  const h = Number(e.target.value);
                  setRange({ ...range, startH: h, endH: Math.max(range.endH, h) });
                }}
              >
                {Array.from({ length: 24 }, (_, h) => (
                  <option key={h} value={h}>
                    {hourLabel(h)}
                  </option>
                ))}
              </select>
            </label>
            <label>
              To
              <select
                value={range.endH + 1}
                onChange={(e) => {
                  const endH = Number(e.target.value) - 1;
                  setRange({ ...range, endH, startH: Math.min(range.startH, endH) });
                }}
              >
                {Array.from({ length: 24 - range.startH }, (_, i) => range.startH + 1 + i).map((v) => (
                  <option key={v} value={v}>
                    {hourLabel(v)}
                  </option>
                ))}
              </select>
            </label>
            <label>
              Session date
              <input type="date" min={minLocal.slice(0, 10)} value={planDate} onChange={(e) => e.target.value && setPlanDate(e.target.value)} />
            </label>
            <p>Defaults to the nearest matching weekday from the heatmap. You can pick any other date.</p>
            <label>
              Session start (fine-tune in calendar)
              <input type="datetime-local" min={minLocal} value={form.scheduledAt} onChange={(e) => update({ scheduledAt: e.target.value })} />
            </label>
          </div>
        )}
      </section>

      <section>
        <h2>4. Name and create</h2>
        <p>{chosenTitle ? `Game for this session: ${chosenTitle}` : 'Pick a game on the Game step first.'}</p>
        <label>
          Name (optional)
          <input value={form.title} placeholder={chosenTitle ?? 'e.g. Co-op evening'} onChange={(e) => update({ title: e.target.value })} />
        </label>
        <label>
          Notes for participants (optional)
          <textarea
            value={form.hostNotes}
            placeholder="e.g. Discord link, game mode, what to bring…"
            onChange={(e) => update({ hostNotes: e.target.value })}
          />
        </label>
        <label>
          Recurrence
          <select value={form.recurrence} onChange={(e) => update({ recurrence: e.target.value as Recurrence })}>
            <option value="NONE">One-time</option>
            <option value="DAILY">Daily</option>
            <option value="WEEKLY">Weekly</option>
            <option value="MONTHLY">Monthly</option>
          </select>
        </label>
        {form.recurrence !== 'NONE' && (
          <label>
            Occurrences
            <input
              type="number"
              min={2}
              max={52}
              value={form.occurrences}
              onChange={(e) => update({ occurrences: clampOccurrences(e.target.value, form.occurrences) })}
            />
          </label>
        )}
        {discordMessage && <p className="success">{discordMessage}</p>}
        {error && <p role="alert">{error}</p>}
        <button type="button" disabled={creating} onClick={() => void submit()}>
          {creating ? 'Creating…' : chosenTitle ? `Create session for ${chosenTitle}` : 'Create session'}
        </button>
      </section>
    </main>
  );
}

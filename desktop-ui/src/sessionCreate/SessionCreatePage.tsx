// The create-session page: who plays, which game (or a shortlist), when, then name and create.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';

import { api, getApiErrorMessage } from '../api';
import { isShellWebview } from '../api/platform';
import { useTranslation } from '../i18n/I18nProvider';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { connectDiscordSessionInvites } from '../oauth/links';
import { useDiscordConnection } from '../oauth/useDiscordConnection';
import { qk } from '../query/keys';
import { minDatetimeLocalInZone, resolveDisplayTimeZone } from '../time/zones';
import { ChannelPicker, DiscordConnectBox, InviteModeChooser } from './DiscordInvite';
import { GameStep } from './GameStep';
import { ParticipantsStep } from './ParticipantsStep';
import { PlanningStep } from './PlanningStep';
import { pageStorage, readDraft, removeDraft, saveDraft } from './draft';
import { clampOccurrences, emptyForm, type CreateMode, type InviteMode, type Recurrence, type SessionForm } from './form';
import { gridScaleForZone, initialRange, nearestDateWithWeekday, scheduledAtFromPlan, type PlanRange } from './range';
import { keepShared, orderForShortlist, suggestionScore, toggleShortlist } from './shortlist';
import { buildCreateRequest, channelPostFailureText } from './validation';
import { useDiscordLists, useLibraryGames, useNewSessionActivity, useParticipantPicker, useSharedGames } from './queries';
import './sessionCreate.css';

interface CreatedSession {
  id: string;
  discordChannelPost?: string | null;
  discordChannelPostError?: string | null;
}

const CREATE_PATHS: Record<CreateMode, string> = { classic: '/sessions/new/', shortlist: '/sessions/new/shortlist/' };
const SUGGESTED_SCORE = 5;

interface Opening {
  form: SessionForm;
  linked: boolean;
  failed: boolean;
  removeDraft: boolean;
  /** A start brought back by the draft, which the first range from the heatmap must not replace. */
  restoredStart: boolean;
}

/** The page's first state: a draft saved before a Discord round trip, when it should come back. */
function readOpening(mode: CreateMode, initialGameId: string): Opening {
  const params = new URLSearchParams(window.location.search);
  const linked = params.get('discordLinked') === '1';
  const failed = params.has('discordError');
  const storage = pageStorage();
  const draft = storage ? readDraft(storage, mode, linked) : { snapshot: null, remove: false };
  const form = { ...emptyForm(mode === 'classic' ? initialGameId : ''), ...(draft.snapshot ?? {}) };
  return { form, linked, failed, removeDraft: draft.remove, restoredStart: !!draft.snapshot?.scheduledAt };
}

export function SessionCreatePage({
  viewer,
  initialGameId = '',
  mode = 'classic',
}: {
  viewer: { id: string; activityTimezone?: string | null };
  initialGameId?: string;
  mode?: CreateMode;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const classic = mode === 'classic';
  const createPath = CREATE_PATHS[mode];
  const zone = resolveDisplayTimeZone(viewer.activityTimezone ?? null);
  const scale = gridScaleForZone(zone);

  const [opening] = useState(() => readOpening(mode, initialGameId));
  const [minLocal] = useState(() => minDatetimeLocalInZone(zone));
  // A start restored from the draft may have passed meanwhile; no start is earlier than the page.
  const [form, setForm] = useState<SessionForm>(() =>
    opening.restoredStart && opening.form.scheduledAt < minLocal ? { ...opening.form, scheduledAt: minLocal } : opening.form,
  );
  const [error, setError] = useState<string | null>(null);
  const [discordMessage, setDiscordMessage] = useState<string | null>(() =>
    opening.linked ? t('session.create.discord.connectedReady') : null,
  );
  const [connectError, setConnectError] = useState<string | null>(() =>
    opening.failed && !opening.linked ? t('session.create.discord.connectFailed') : null,
  );
  const [creating, setCreating] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [range, setRange] = useState<PlanRange | null>(null);
  const [anchor, setAnchor] = useState<{ day: number; hour: number } | null>(null);
  const [planDate, setPlanDate] = useState(() => nearestDateWithWeekday(3, zone, scale));
  const update = (patch: Partial<SessionForm>) => setForm((f) => ({ ...f, ...patch }));
  // The occurrence count as typed; clamped only once committed, so "10" can pass through "1".
  const [occurrencesTyped, setOccurrencesTyped] = useState<string | null>(null);
  const commitOccurrences = (f: SessionForm): SessionForm =>
    occurrencesTyped === null ? f : { ...f, occurrences: clampOccurrences(occurrencesTyped, f.occurrences) };
  const inFlight = useRef(false);

  const discord = useDiscordConnection();
  const linked = discord.status?.linked === true;
  const discordReady = discord.configured && linked;

  // Tidy up after a Discord round trip: drop the draft and the URL's markers, once.
  const openingDone = useRef(false);
  useEffect(() => {
    if (openingDone.current) return;
    openingDone.current = true;
    const storage = pageStorage();
    if (opening.removeDraft && storage) removeDraft(storage);
    if (opening.linked) void discord.refresh();
    if (opening.linked || opening.failed) window.history.replaceState(window.history.state, '', createPath);
  }, [opening, createPath, discord]);

  const picker = useParticipantPicker();
  const friends = useMemo(() => picker.data?.friends ?? [], [picker.data]);
  const effective = useMemo(
    () => form.participantUserIds.filter((id) => friends.some((f) => f.id === id)),
    [form.participantUserIds, friends],
  );
  const shared = useSharedGames(effective);
  const sharedLoading = effective.length > 0 && shared.isPending;
  const sharedRaw = useMemo(() => (effective.length > 0 ? (shared.data ?? []) : []), [effective.length, shared.data]);
  const players = effective.length + 1;
  const sharedGames = useMemo(() => (classic ? sharedRaw : orderForShortlist(sharedRaw, players)), [classic, sharedRaw, players]);
  const suggested = useMemo(
    () => new Set(classic ? [] : sharedGames.filter((g) => suggestionScore(g, players) >= SUGGESTED_SCORE).map((g) => g.id)),
    [classic, sharedGames, players],
  );
  const library = useLibraryGames(classic);
  const libraryGames = useMemo(() => library.data ?? [], [library.data]);
  const activity = useNewSessionActivity(viewer.id, form.participantUserIds);
  const channelMode = classic && form.discordInviteMode === 'channel';
  const lists = useDiscordLists(discordReady && classic, form.discordGuildId);

  // The shortlist keeps only games the group still shares; without friends nothing is shared.
  useEffect(() => {
    if (classic) return;
    const list = effective.length === 0 ? [] : shared.data;
    if (!list) return;
    setForm((f) => {
      const kept = keepShared(f.selectedGameIds, list);
      return kept === f.selectedGameIds ? f : { ...f, selectedGameIds: kept };
    });
  }, [classic, effective.length, shared.data]);

  const titleOf = (id: string) => sharedGames.find((g) => g.id === id)?.title ?? libraryGames.find((g) => g.id === id)?.title;
  const chosenId = classic ? form.gameId : (form.selectedGameIds[0] ?? '');
  const chosenTitle = chosenId ? titleOf(chosenId) : undefined;
  const gameReady = classic ? !!chosenTitle : form.selectedGameIds.length >= 2 && !!chosenTitle;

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

  // The user's start from before a Discord round trip outlives the range the heatmap picks on
  // arrival; a range or date the user changes afterwards sets the start again.
  const keepRestoredStart = useRef(opening.restoredStart);
  useEffect(() => {
    if (!range) return;
    if (keepRestoredStart.current) {
      keepRestoredStart.current = false;
      return;
    }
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

  const toggleFriend = (id: string) =>
    setForm((f) => ({
      ...f,
      participantUserIds: f.participantUserIds.includes(id)
        ? f.participantUserIds.filter((x) => x !== id)
        : [...f.participantUserIds, id],
    }));

  const chooseGame = (game: { id: string; title: string }) =>
    setForm((f) =>
      f.gameId === game.id
        ? { ...f, gameId: '' }
        : { ...f, gameId: game.id, title: f.title.trim() === '' ? game.title : f.title },
    );

  const chooseSolo = (id: string) =>
    setForm((f) => ({ ...f, gameId: id, title: f.title.trim() === '' && id ? (titleOf(id) ?? '') : f.title }));

  const chooseInviteMode = (value: InviteMode) =>
    setForm((f) =>
      value === 'channel'
        ? { ...f, discordInviteMode: value, participantUserIds: [] }
        : { ...f, discordInviteMode: value, discordGuildId: '', discordChannelId: '' },
    );

  const connect = async () => {
    setError(null);
    setDiscordMessage(null);
    setConnectError(null);
    if (!isShellWebview()) {
      // Without storage the page opens empty after the round trip.
      const storage = pageStorage();
      if (storage) saveDraft(storage, { mode, savedAt: Date.now(), reason: 'discord_oauth', snapshot: form });
    }
    setConnecting(true);
    try {
      const result = await connectDiscordSessionInvites(qc, `${createPath}?discordLinked=1`);
      if (!result.ok) setConnectError(result.message);
      else if (result.navigatedAway) return;
      else if (result.linked) {
        await discord.refresh();
        setDiscordMessage(t('session.create.discord.connectedReady'));
      } else setConnectError(t('platforms.oauth.discordLinkIncomplete'));
    } catch {
      setConnectError(t('platforms.discordConnectStartFailed'));
    } finally {
      setConnecting(false);
    }
  };

  const submit = async () => {
    if (inFlight.current || connecting) return;
    setError(null);
    const committed = commitOccurrences(form);
    setForm(committed);
    setOccurrencesTyped(null);
    const built = buildCreateRequest(mode, committed, {
      zone,
      effectiveParticipants: effective,
      sharedGameIds: shared.data && effective.length > 0 ? shared.data.map((g) => g.id) : null,
      discordLinked: linked,
    });
    if ('error' in built) {
      setError(built.error);
      return;
    }
    inFlight.current = true;
    setCreating(true);
    try {
      const res = await api.post<CreatedSession>('/sessions', built.request);
      // The session exists from here on: nothing below may report a failure to create it.
      const storage = pageStorage();
      if (storage) removeDraft(storage);
      void qc.invalidateQueries({ queryKey: qk.sessions.root });
      if (res.data?.discordChannelPost === 'failed') {
        setError(channelPostFailureText(res.data.discordChannelPostError));
        return;
      }
      const id = res.data?.id;
      shellRouterReplace(pageRouter, id ? `/sessions/#session-${id}` : '/sessions/');
    } catch (e) {
      setError(getApiErrorMessage(e, t(classic ? 'session.create.errors.createFailedClassic' : 'session.create.errors.createFailedShortlist')));
    } finally {
      inFlight.current = false;
      setCreating(false);
    }
  };

  let submitLabel: string;
  if (creating) submitLabel = t('session.create.finalize.creating');
  else if (classic) submitLabel = chosenTitle ? t('session.create.finalize.createForGame', { game: chosenTitle }) : t('session.create.finalize.createSession');
  else submitLabel = gameReady ? t('session.create.finalize.createShortlistForGame', { game: chosenTitle }) : t('session.create.finalize.createShortlist');

  const showAlt = SHORTLIST_SESSIONS_ENABLED || !classic;
  const headerKey = classic ? 'session.create.header.classic' : 'session.create.header.shortlist';

  return (
    <main className="session-create" aria-labelledby="sc-title" data-mode={mode}>
      <header className="sc-header">
        <ShellSafeLink href="/sessions/" className="sc-back">
          <span aria-hidden="true">← </span>
          {t('session.create.breadcrumb')}
        </ShellSafeLink>
        <h1 className="sc-title" id="sc-title">
          {t(`${headerKey}.title`)}
        </h1>
        <p className="sc-description">{t(`${headerKey}.description`)}</p>
        {showAlt && (
          <ShellSafeLink href={classic ? '/sessions/new/shortlist' : '/sessions/new/'} className="sc-link">
            {t(`${headerKey}.altLabel`)}
          </ShellSafeLink>
        )}
      </header>

      {classic && discordReady && <InviteModeChooser mode={form.discordInviteMode} onChange={chooseInviteMode} />}
      {classic && discordReady && channelMode && (
        <ChannelPicker
          saved={lists.saved}
          guilds={lists.guilds}
          channels={lists.channels}
          guildId={form.discordGuildId}
          channelId={form.discordChannelId}
          onChange={(discordGuildId, discordChannelId) => update({ discordGuildId, discordChannelId })}
        />
      )}

      {!channelMode && (
        <ParticipantsStep
          mode={mode}
          friends={friends}
          selected={form.participantUserIds}
          onToggle={toggleFriend}
          loading={picker.isPending}
        />
      )}

      <GameStep
        mode={mode}
        effective={effective}
        games={sharedGames}
        loading={sharedLoading}
        suggested={suggested}
        gameId={form.gameId}
        selectedGameIds={form.selectedGameIds}
        library={libraryGames}
        chosenTitle={classic ? chosenTitle : undefined}
        onChoose={chooseGame}
        onSoloChoose={chooseSolo}
        onToggleShortlist={(id) => setForm((f) => ({ ...f, selectedGameIds: toggleShortlist(f.selectedGameIds, id) }))}
      />

      {viewer.id !== '' && (
        <PlanningStep
          viewerId={viewer.id}
          zone={zone}
          scale={scale}
          activity={activity.data}
          loading={activity.isPending}
          failed={activity.isError && !activity.data}
          range={range}
          anchor={anchor}
          planDate={planDate}
          scheduledAt={form.scheduledAt}
          minLocal={minLocal}
          onCellClick={onCellClick}
          onRange={setRange}
          onPlanDate={setPlanDate}
          onScheduledAt={(scheduledAt) => update({ scheduledAt })}
        />
      )}

      <section className="sc-card sc-step" aria-labelledby="sc-step-final">
        <h2 className="sc-step-title" id="sc-step-final">
          {t('session.create.steps.finalizeTitle')}
        </h2>
        <p className="sc-chosen">
          {gameReady ? `${t('session.create.gameBanner')}${chosenTitle}` : t('session.create.pickedOutsideShared')}
        </p>
        <div className="sc-fields">
          <label className="sc-field">
            <span className="sc-label">{t('session.create.fields.nameOptional')}</span>
            <input
              value={form.title}
              maxLength={200}
              placeholder={
                chosenTitle
                  ? t('session.create.finalize.titlePlaceholderWithGame', { game: chosenTitle })
                  : t('session.create.finalize.titlePlaceholderEmpty')
              }
              onChange={(e) => update({ title: e.target.value })}
            />
          </label>
          {classic && (
            <label className="sc-field">
              <span className="sc-label">{t('session.create.fields.notesOptional')}</span>
              <textarea
                value={form.hostNotes}
                rows={3}
                placeholder={t('session.create.finalize.notesPlaceholder')}
                onChange={(e) => update({ hostNotes: e.target.value })}
              />
            </label>
          )}
          <div className="sc-fields-row">
            <label className="sc-field">
              <span className="sc-label">{t('session.create.recurrence.label')}</span>
              <select value={form.recurrence} onChange={(e) => update({ recurrence: e.target.value as Recurrence })}>
                <option value="NONE">{t('session.create.recurrence.none')}</option>
                <option value="DAILY">{t('session.create.recurrence.daily')}</option>
                <option value="WEEKLY">{t('session.create.recurrence.weekly')}</option>
                <option value="MONTHLY">{t('session.create.recurrence.monthly')}</option>
              </select>
            </label>
            {form.recurrence !== 'NONE' && (
              <label className="sc-field">
                <span className="sc-label">{t('session.create.recurrence.occurrences')}</span>
                <input
                  type="number"
                  min={2}
                  max={52}
                  step={1}
                  value={occurrencesTyped ?? form.occurrences}
                  onChange={(e) => setOccurrencesTyped(e.target.value)}
                  onBlur={() => {
                    setForm(commitOccurrences);
                    setOccurrencesTyped(null);
                  }}
                />
              </label>
            )}
          </div>
        </div>
        {discordMessage && <p className="sc-success">{discordMessage}</p>}
        {classic && discord.configured && !linked && channelMode && (
          <DiscordConnectBox connecting={connecting} error={connectError} onConnect={() => void connect()} />
        )}
        {connectError && !(classic && discord.configured && !linked && channelMode) && (
          <p className="sc-error" role="alert">
            {connectError}
          </p>
        )}
        {error && (
          <p className="sc-error" role="alert">
            {error}
          </p>
        )}
        {connecting && <p className="sc-hint">{t('session.create.discord.waitForConnect')}</p>}
        <button
          type="button"
          className="sc-button sc-button-primary sc-submit"
          disabled={creating || connecting}
          onClick={() => void submit()}
        >
          {submitLabel}
        </button>
      </section>
    </main>
  );
}

// Turns each finished launch into a play session on the service: start, a heartbeat every three
// minutes while the game runs, end when it exits. Without the service the same steps go to the
// shell's telemetry queue and are replayed later. The open session is also kept in the shell's
// store for its user, so that a later page goes on with it (or ends it) when this page goes away
// without ending it.
import { patchLibraryEntryLastPlayedEnded } from '../library/lastPlayed';
import { api, getApiErrorMessage, type RequestOptions } from '../api';
import { qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/dashboard';
import '../i18n/texts/telemetry';
import { translate } from '../i18n/translate';
import { activeOfflineUser, enqueueTelemetry, getPlaySession, setPlaySession } from '../offline/shellStore';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import type { LaunchedEventDetail } from '../library/types';
import { decodeSessionRecord, encodeSessionRecord, type StoredSessionRecord } from './storedSession';

export const HEARTBEAT_MS = 180000;
export const LOCAL_POLL_MS = 3000;
export const PATH_POLL_MS = 10000;
export const WATCH_GRACE_MS = 120000;
export const IDLE_POLLS_TO_END = 4;
export const INSIGHT_TOAST_MS = 5000;
// A watched path never seen running ends its session after 30 minutes. Before the game runs,
// Steam may update it, pre-cache its shaders or install what it needs, which commonly takes
// minutes; a session ended this way ends at the launch, so the limit costs no play time, and a
// wrong path heartbeats no longer than this.
export const PATH_NEVER_SEEN_LIMIT_MS = 30 * 60_000;

const log = createLogger('ui.session');

export interface PlaySessionBanner {
  sessionId: string;
  gameTitle: string;
  source: string;
  watchExePath: string | null;
}

// Every time of a session is its start (wall time, taken once) plus the page's monotonic clock: a
// wall clock set back (or on) during the session neither keeps it open, nor ends it early, nor
// moves the times sent for it.
interface SessionClock {
  startedAt: number;
  /** performance.now() at session time 0. */
  origin: number;
}

const sessionTime = (clock: SessionClock) => performance.now() - clock.origin;
const stamp = (clock: SessionClock, time: number) => new Date(clock.startedAt + time).toISOString();

interface ExeWatchState {
  /** Session time at which the watch started. */
  launchedAt: number;
  seenProcess: boolean;
  idlePolls: number;
  /** Session time at which the game was last seen running. */
  lastSeenAt: number | null;
}

// No request of the tracker goes out without the session's token: without one it fails unsent,
// and what it carried goes to the user's queue.
const WITH_TOKEN: RequestOptions = { requireBearer: true };

interface PlaySessionStatus {
  running: boolean;
  treeExePaths?: string[];
  treePids?: number[];
}

const INSIGHT_TEXT_KEYS: Record<string, string> = {
  first_play: 'dashboard.rhythm.toastFirstPlay',
  pattern_emerging: 'dashboard.rhythm.toastPattern',
};
const INSIGHT_DEFAULT_KEY = 'dashboard.rhythm.toastReliable';

const listOf = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function sessionIdOf(answer: { id?: unknown } | null | undefined): string | null {
  const id = answer?.id;
  if (typeof id === 'number' && Number.isFinite(id)) return String(id);
  return typeof id === 'string' && id.trim() !== '' ? id : null;
}

/** A watched game whose session ended at a sign-out, to be picked up again by the same user. */
export interface SuspendedGame {
  detail: LaunchedEventDetail;
  knownExePaths: string[];
  knownPids: number[];
}

/** Where a watch starts from: a new launch, a suspended game seen running, or a stored session. */
interface WatchStart {
  launchedAt: number;
  seenProcess: boolean;
  lastSeenAt: number | null;
  knownExePaths: readonly string[];
  knownPids: readonly number[];
}

export interface TrackerView {
  banner: PlaySessionBanner | null;
  toast: string | null;
  /** Said where the banner was when tracking stopped without the game having been seen. */
  notice: string | null;
}

const titleOf = (detail: LaunchedEventDetail) => (detail.gameTitle ?? '').trim() || '-';

export class PlaySessionTrackerCore {
  private banner: PlaySessionBanner | null = null;
  private toast: string | null = null;
  private notice: string | null = null;
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  private serverSessionId: string | null = null;
  private offlineStart: { userGameId: string; source: string; startClientTimestamp: string } | null = null;
  private lastLaunch: { userGameId: string; source: string } | null = null;
  private launched: LaunchedEventDetail | null = null;
  private clock: SessionClock | null = null;
  private heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  private firstBeatTimer: ReturnType<typeof setTimeout> | null = null;
  private watchTimer: ReturnType<typeof setInterval> | null = null;
  private watch: ExeWatchState | null = null;
  private knownExePaths = new Set<string>();
  private knownPids = new Set<number>();
  // Launches are handled one after the other so the previous session is closed first.
  private chain: Promise<void> = Promise.resolve();
  // The writes of the stored session, one after the other, so that its removal comes last.
  private storeWrites: Promise<void> = Promise.resolve();
  private disposed = false;

  constructor(
    private readonly queryClient: QueryClientLike,
    private readonly onChange: (view: TrackerView) => void = () => {},
  ) {}

  view(): TrackerView {
    return { banner: this.banner, toast: this.toast, notice: this.notice };
  }

  private changed() {
    this.onChange(this.view());
  }

  handleLaunched(detail: LaunchedEventDetail): Promise<void> {
    return this.queue(() => this.open(detail));
  }

  private queue(step: () => Promise<void>): Promise<void> {
    if (this.disposed) return this.chain;
    this.chain = this.chain.then(step).catch(() => {});
    return this.chain;
  }

  /**
   * Ends the open session (its end sent, or queued) and answers the game when a watch can tell
   * later whether it still runs.
   */
  async suspend(): Promise<SuspendedGame | null> {
    let suspended: SuspendedGame | null = null;
    await this.queue(async () => {
      const detail = this.launched;
      if (detail && this.watch) suspended = { detail, knownExePaths: [...this.knownExePaths], knownPids: [...this.knownPids] };
      await this.endPlaySession();
    });
    return suspended;
  }

  /** Opens a new session for a suspended game that still runs, unless another session is open. */
  resume(game: SuspendedGame): Promise<void> {
    return this.queue(async () => {
      // Only an answer that says so counts: a failed check resumes nothing.
      if (this.lastLaunch || !isShellWebview() || (await this.checkRunning(game)) !== true) return;
      await this.open(game.detail, game);
    });
  }

  /** Ends the open session once a start still on its way has been answered (the program quits). */
  quit(): Promise<void> {
    return this.queue(() => this.endPlaySession());
  }

  /**
   * Takes up the session that a page of this user left open: it goes on when the game still runs
   * (or may still start), else its end is queued at the last time the game was seen.
   */
  restoreStored(): Promise<void> {
    return this.queue(async () => {
      if (this.lastLaunch || !isShellWebview()) return;
      const stored = await getPlaySession();
      if (!stored || this.disposed || this.lastLaunch) return;
      const record = decodeSessionRecord(stored.sessionJson);
      if (!record) {
        log.warn('play_session_record_unreadable', {}, 'QM-UI-SESSION-003');
        await this.writeStored(null);
        return;
      }
      // Null: the machine has restarted since, so nothing of the session can still run.
      const now = stored.sinceSavedMs === null ? null : record.savedAt + stored.sinceSavedMs;
      const watch = record.watch;
      const answer =
        now !== null && watch !== null
          ? await this.checkRunning({ detail: record.detail, knownExePaths: watch.knownExePaths, knownPids: watch.knownPids })
          : false;
      if (this.disposed || this.lastLaunch) return;
      const running = answer === true;
      const mayStillStart = now !== null && watch !== null && !watch.seen && now - watch.launchedAt < this.neverSeenLimit(record.detail);
      // A local check that gives no answer ends nothing, as in the running watch: it goes on
      // watching, and its own rules end the session.
      if (now !== null && (watch === null || running || answer === null || mayStillStart)) this.goOnWith(record, now, running);
      else await this.endStored(record);
    });
  }

  // How long a watch that has not seen its game yet goes on: the local watch ends such a session
  // itself after its grace period.
  private neverSeenLimit(detail: LaunchedEventDetail): number {
    return detail.source === 'LOCAL' && detail.pid != null ? WATCH_GRACE_MS : PATH_NEVER_SEEN_LIMIT_MS;
  }

  private goOnWith(record: StoredSessionRecord, now: number, running: boolean): void {
    const { detail, sessionId, offlineStartedAt } = record;
    this.lastLaunch = { userGameId: detail.userGameId, source: detail.source };
    this.launched = detail;
    this.clock = { startedAt: record.startedAt, origin: performance.now() - now };
    const watch = record.watch && {
      ...record.watch,
      seenProcess: record.watch.seen || running,
      lastSeenAt: running ? now : record.watch.lastSeenAt,
    };
    this.run(detail, sessionId, offlineStartedAt, watch, true);
  }

  // The game is gone (or cannot run any more): the end goes to the queue with its own time.
  private async endStored(record: StoredSessionRecord): Promise<void> {
    const { detail, watch } = record;
    const at = watch ? (watch.lastSeenAt ?? watch.launchedAt) : record.savedAt;
    const clientTimestamp = new Date(record.startedAt + at).toISOString();
    const end = { userGameId: detail.userGameId, source: detail.source, clientTimestamp };
    await this.finish(detail.userGameId, clientTimestamp, async () =>
      (await enqueueTelemetry('end', record.sessionId ? { sessionId: record.sessionId, ...end } : end)) !== null,
    );
  }

  // Null: the local check failed or said nothing, so whether the game runs is not known. A failed
  // path check is an answer: the path watch ends its session on one too.
  private async checkRunning(game: SuspendedGame): Promise<boolean | null> {
    const { source, pid } = game.detail;
    const path = (game.detail.watchExePath ?? '').trim();
    try {
      if (source === 'LOCAL' && pid != null) {
        const status = await qmInvoke<PlaySessionStatus | null>('check_local_play_session', {
          rootPid: pid,
          watchPath: path || null,
          knownExePaths: game.knownExePaths,
          knownPids: game.knownPids,
        });
        return typeof status?.running === 'boolean' ? status.running : null;
      }
    } catch {
      return null;
    }
    try {
      return path !== '' && (await qmInvoke<boolean>('is_executable_path_running', { path })) === true;
    } catch {
      return false;
    }
  }

  private async open(detail: LaunchedEventDetail, resumed?: SuspendedGame): Promise<void> {
    await this.endPlaySession();
    const { userGameId, source } = detail;
    this.lastLaunch = { userGameId, source };
    this.launched = detail;
    const clock = { startedAt: Date.now(), origin: performance.now() };
    this.clock = clock;
    if (this.notice) {
      this.notice = null;
      this.changed();
    }
    let id: string | null = null;
    try {
      const answer = await api.post<{ id?: unknown } | null>('/telemetry/play-sessions', { userGameId, source }, WITH_TOKEN);
      id = sessionIdOf(answer.data);
      // An answer without an id gives nothing to beat or end: keep the session in the queue instead.
      if (id === null) throw new Error('play session answer without an id');
    } catch (error) {
      if (!this.disposed) {
        log.warn(
          'play_session_start_failed',
          { message: getApiErrorMessage(error, translate('telemetry.saveFailed')) },
          'QM-UI-SESSION-001',
        );
      }
    }
    // Disposed while the service answered: as after a reload, nothing more runs for it.
    if (this.disposed) return;
    let offlineStartedAt: string | null = null;
    if (id === null) {
      offlineStartedAt = stamp(clock, sessionTime(clock));
      void enqueueTelemetry('start', { userGameId, source, clientTimestamp: offlineStartedAt });
    }
    // A resumed game was just seen running: its grace period is long over.
    const now = sessionTime(clock);
    const watch: WatchStart = resumed
      ? { launchedAt: now - WATCH_GRACE_MS, seenProcess: true, lastSeenAt: now, knownExePaths: resumed.knownExePaths, knownPids: resumed.knownPids }
      : { launchedAt: now, seenProcess: false, lastSeenAt: null, knownExePaths: [], knownPids: [] };
    this.run(detail, id, offlineStartedAt, watch, false);
  }

  // The open session goes on: banner, heartbeats (the first at once for a new session with the
  // service; a session taken up again keeps its 180 s steps), the watch, and its save.
  private run(detail: LaunchedEventDetail, id: string | null, offlineStartedAt: string | null, watch: WatchStart | null, takenUp: boolean): void {
    const clock = this.clock!;
    const { userGameId, source } = detail;
    const watchExePath = detail.watchExePath ?? null;
    const now = () => stamp(clock, sessionTime(clock));
    let beat: () => void;
    if (id !== null) {
      this.serverSessionId = id;
      beat = () => {
        api.patch(`/telemetry/play-sessions/${encodeURIComponent(id)}/heartbeat`, undefined, WITH_TOKEN).catch(() => {
          void enqueueTelemetry('heartbeat', { sessionId: id, userGameId, source, clientTimestamp: now() });
        });
      };
    } else {
      const t = offlineStartedAt!;
      this.offlineStart = { userGameId, source, startClientTimestamp: t };
      beat = () => void enqueueTelemetry('heartbeat', { userGameId, source, startClientTimestamp: t, clientTimestamp: now() });
    }
    this.banner = { sessionId: id ?? `offline-${Date.parse(offlineStartedAt!)}`, gameTitle: titleOf(detail), source, watchExePath };
    this.changed();
    // Without a watch, a heartbeat is the only sign of play the session has: it is saved with it.
    const tick = () => {
      beat();
      if (!this.watch) this.save();
    };
    if (!takenUp) {
      if (id !== null) beat();
      this.heartbeatTimer = setInterval(tick, HEARTBEAT_MS);
    } else {
      this.firstBeatTimer = setTimeout(() => {
        this.firstBeatTimer = null;
        tick();
        this.heartbeatTimer = setInterval(tick, HEARTBEAT_MS);
      }, HEARTBEAT_MS - (sessionTime(clock) % HEARTBEAT_MS));
    }
    if (isShellWebview() && watch) this.startProcessWatch(source, detail.pid, watchExePath, watch);
    this.save();
  }

  private startProcessWatch(source: string, pid: number | null, watchExePath: string | null, start: WatchStart) {
    const path = (watchExePath ?? '').trim();
    const state: ExeWatchState = { launchedAt: start.launchedAt, seenProcess: start.seenProcess, idlePolls: 0, lastSeenAt: start.lastSeenAt };
    if (source === 'LOCAL' && pid != null) {
      this.knownExePaths = new Set(start.knownExePaths);
      this.knownPids = new Set([pid, ...start.knownPids]);
      this.watch = state;
      this.watchTimer = setInterval(() => void this.pollLocal(state, pid, path), LOCAL_POLL_MS);
    } else if (path) {
      this.watch = state;
      this.watchTimer = setInterval(() => void this.pollPath(state, path), PATH_POLL_MS);
    }
  }

  /**
   * Notes the game seen running and saves that: a page that goes away without ending its session
   * (killed, crashed, the power lost) loses no more than one poll of the time played.
   */
  private sighted(state: ExeWatchState): void {
    state.seenProcess = true;
    state.idlePolls = 0;
    state.lastSeenAt = this.clock ? sessionTime(this.clock) : null;
    this.save();
  }

  private sinceWatchStart(state: ExeWatchState): number {
    return this.clock ? sessionTime(this.clock) - state.launchedAt : 0;
  }

  private async pollLocal(state: ExeWatchState, pid: number, path: string) {
    if (this.watch !== state) return;
    let status: PlaySessionStatus | null;
    try {
      status = await qmInvoke<PlaySessionStatus | null>('check_local_play_session', {
        rootPid: pid,
        watchPath: path.trim() || null,
        knownExePaths: [...this.knownExePaths],
        knownPids: [...this.knownPids],
      });
    } catch {
      status = null;
    }
    // A failed call, or an answer that says nothing, changes nothing: the watch never ends a
    // session on a guess.
    if (typeof status?.running !== 'boolean') {
      log.warn('check_local_play_session_failed', {}, 'QM-UI-SESSION-002');
      return;
    }
    // The session may have closed while the shell was answering.
    if (this.watch !== state) return;
    const known = this.knownExePaths.size + this.knownPids.size;
    for (const p of listOf(status.treeExePaths)) if (typeof p === 'string') this.knownExePaths.add(p);
    for (const p of listOf(status.treePids)) if (typeof p === 'number') this.knownPids.add(p);
    // Idle polls count from the first poll, so a game that exited before it is ended too.
    if (status.running) this.sighted(state);
    else {
      state.idlePolls += 1;
      if (this.knownExePaths.size + this.knownPids.size !== known) this.save();
    }
    if (this.sinceWatchStart(state) < WATCH_GRACE_MS) return;
    if (state.idlePolls >= IDLE_POLLS_TO_END) void this.endPlaySession();
  }

  private async pollPath(state: ExeWatchState, path: string) {
    if (this.watch !== state) return;
    let running: boolean;
    try {
      running = (await qmInvoke<boolean>('is_executable_path_running', { path })) === true;
    } catch {
      if (this.watch === state) void this.endPlaySession();
      return;
    }
    if (this.watch !== state) return;
    if (running) this.sighted(state);
    const since = this.sinceWatchStart(state);
    if (since < WATCH_GRACE_MS) return;
    if (state.seenProcess && !running) void this.endPlaySession();
    // Never seen: the session ends at the launch, and the user is told that tracking stopped.
    else if (!state.seenProcess && since >= PATH_NEVER_SEEN_LIMIT_MS) void this.close({ at: state.launchedAt, notice: true });
  }

  endPlaySession(): Promise<void> {
    return this.close();
  }

  /**
   * Closes the open session, its end at `at` (a session time; else now). An end whose time is not
   * now is queued, as the queued batch carries its time to the service.
   */
  private async close(end: { at?: number; notice?: boolean } = {}): Promise<void> {
    this.stopTimers();
    this.watch = null;
    this.knownExePaths = new Set();
    this.knownPids = new Set();

    const serverId = this.serverSessionId;
    const offline = this.offlineStart;
    const last = this.lastLaunch;
    const detail = this.launched;
    const clock = this.clock;
    this.serverSessionId = null;
    this.offlineStart = null;
    this.lastLaunch = null;
    this.launched = null;
    this.clock = null;
    const shown = this.banner !== null;
    this.banner = null;
    if (end.notice && detail) this.notice = translate('telemetry.trackingStopped', { game: titleOf(detail) });
    if (shown || end.notice) this.changed();
    if (!offline && !last) return;

    const now = clock ? stamp(clock, end.at ?? sessionTime(clock)) : new Date().toISOString();
    const userGameId = offline?.userGameId ?? last?.userGameId;
    const source = offline?.source ?? last?.source;
    const payload = { userGameId, source, clientTimestamp: now };
    await this.finish(userGameId, now, async () => {
      if (!serverId || serverId.startsWith('offline-')) return (await enqueueTelemetry('end', payload)) !== null;
      if (end.at === undefined) {
        try {
          const answer = await api.post<{ scheduleInsight?: string } | null>(
            `/telemetry/play-sessions/${encodeURIComponent(serverId)}/end`,
            undefined,
            WITH_TOKEN,
          );
          void this.queryClient.invalidateQueries({ queryKey: qk.telemetry.root });
          const insight = answer.data?.scheduleInsight;
          if (typeof insight === 'string' && insight !== '') this.showInsight(insight);
          return true;
        } catch {
          // Unanswered: queued below, with its id.
        }
      }
      return (await enqueueTelemetry('end', { sessionId: serverId, ...payload })) !== null;
    });
  }

  // Sends (or queues) a session's end and then lets go of its stored copy, both awaited, so that
  // they are done before whatever comes next (a new start, a sign-out's switch, the quit). An end
  // neither sent nor queued leaves the copy for a later page to end.
  private async finish(userGameId: string | undefined, endedAt: string, sendEnd: () => Promise<boolean>): Promise<void> {
    const patched = userGameId ? patchLibraryEntryLastPlayedEnded(this.queryClient, userGameId, endedAt).catch(() => {}) : null;
    if (await sendEnd()) await this.writeStored(null);
    else await this.storeWrites;
    await patched;
  }

  private save(): void {
    const clock = this.clock;
    const detail = this.launched;
    // With no user's store open (a switch that failed) there is nowhere to keep it.
    if (!clock || !detail || (!this.serverSessionId && !this.offlineStart) || activeOfflineUser() === null) return;
    const w = this.watch;
    const record: StoredSessionRecord = {
      detail,
      sessionId: this.serverSessionId,
      offlineStartedAt: this.offlineStart?.startClientTimestamp ?? null,
      startedAt: clock.startedAt,
      savedAt: sessionTime(clock),
      watch: w && { launchedAt: w.launchedAt, seen: w.seenProcess, lastSeenAt: w.lastSeenAt, knownExePaths: [...this.knownExePaths], knownPids: [...this.knownPids] },
    };
    void this.writeStored(encodeSessionRecord(record));
  }

  private writeStored(sessionJson: string | null): Promise<void> {
    this.storeWrites = this.storeWrites.then(async () => {
      await setPlaySession(sessionJson);
    });
    return this.storeWrites;
  }

  private stopTimers(): void {
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    if (this.firstBeatTimer) clearTimeout(this.firstBeatTimer);
    if (this.watchTimer) clearInterval(this.watchTimer);
    this.heartbeatTimer = null;
    this.firstBeatTimer = null;
    this.watchTimer = null;
  }

  /** Takes the notice that tracking stopped off the screen. */
  dismissNotice(): void {
    if (!this.notice) return;
    this.notice = null;
    this.changed();
  }

  private showInsight(insight: string) {
    if (this.disposed) return;
    api
      .post(
        '/telemetry/product-events',
        {
          name: 'schedule_insight_shown',
          timestamp: new Date().toISOString(),
          screen: 'dashboard_rhythm',
          pageNumber: 1,
          queryLength: insight.length,
        },
        WITH_TOKEN,
      )
      .catch(() => {});
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.toast = translate(INSIGHT_TEXT_KEYS[insight] ?? INSIGHT_DEFAULT_KEY);
    this.changed();
    this.toastTimer = setTimeout(() => {
      this.toast = null;
      this.toastTimer = null;
      this.changed();
    }, INSIGHT_TOAST_MS);
  }

  afterReplay(): void {
    for (const queryKey of [qk.games.root, qk.games.libraryRoot, qk.games.offlineSeed, qk.telemetry.root]) {
      void this.queryClient.invalidateQueries({ queryKey });
    }
  }

  // Stops the timers without closing the session, as a page reload would; a start still on its
  // way to the service starts nothing when it returns.
  dispose(): void {
    this.disposed = true;
    this.stopTimers();
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.toastTimer = null;
    this.watch = null;
  }
}

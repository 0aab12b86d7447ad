// Turns each finished launch into a play session on the service: start, a heartbeat every three
// minutes while the game runs, end when it exits. Without the service the same steps go to the
// shell's telemetry queue and are replayed later.
import { patchLibraryEntryLastPlayedEnded } from '../library/lastPlayed';
import { api, getApiErrorMessage } from '../api';
import { qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/dashboard';
import '../i18n/texts/telemetry';
import { translate } from '../i18n/translate';
import { enqueueTelemetry } from '../offline/shellStore';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import type { LaunchedEventDetail } from '../library/types';

export const HEARTBEAT_MS = 180000;
export const LOCAL_POLL_MS = 3000;
export const PATH_POLL_MS = 10000;
export const WATCH_GRACE_MS = 120000;
export const IDLE_POLLS_TO_END = 4;
export const INSIGHT_TOAST_MS = 5000;

const log = createLogger('ui.session');

export interface PlaySessionBanner {
  sessionId: string;
  gameTitle: string;
  source: string;
  watchExePath: string | null;
}

// Time since the launch is counted on the page's monotonic clock: a wall clock set back (or on)
// must neither keep a session open nor end it early. What is sent keeps the wall clock.
const monotonicNow = () => performance.now();

interface ExeWatchState {
  /** performance.now() at the launch. */
  launchedAt: number;
  seenProcess: boolean;
  idlePolls: number;
}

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

interface Resumed {
  knownExePaths: readonly string[];
  knownPids: readonly number[];
}

export interface TrackerView {
  banner: PlaySessionBanner | null;
  toast: string | null;
}

export class PlaySessionTrackerCore {
  private banner: PlaySessionBanner | null = null;
  private toast: string | null = null;
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  private serverSessionId: string | null = null;
  private offlineStart: { userGameId: string; source: string; startClientTimestamp: string } | null = null;
  private lastLaunch: { userGameId: string; source: string } | null = null;
  private launched: LaunchedEventDetail | null = null;
  private heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  private watchTimer: ReturnType<typeof setInterval> | null = null;
  private watch: ExeWatchState | null = null;
  private knownExePaths = new Set<string>();
  private knownPids = new Set<number>();
  // Launches are handled one after the other so the previous session is closed first.
  private chain: Promise<void> = Promise.resolve();
  private disposed = false;

  constructor(
    private readonly queryClient: QueryClientLike,
    private readonly onChange: (view: TrackerView) => void = () => {},
  ) {}

  view(): TrackerView {
    return { banner: this.banner, toast: this.toast };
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
      if (this.lastLaunch || !isShellWebview() || !(await this.stillRunning(game))) return;
      await this.open(game.detail, game);
    });
  }

  // Only an answer that says so counts: a failed check resumes nothing.
  private async stillRunning(game: SuspendedGame): Promise<boolean> {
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
        return status?.running === true;
      }
      return path !== '' && (await qmInvoke<boolean>('is_executable_path_running', { path })) === true;
    } catch {
      return false;
    }
  }

  private async open(detail: LaunchedEventDetail, resumed?: Resumed): Promise<void> {
    await this.endPlaySession();
    const { userGameId, source } = detail;
    const gameTitle = (detail.gameTitle ?? '').trim() || '-';
    const watchExePath = detail.watchExePath ?? null;
    this.lastLaunch = { userGameId, source };
    this.launched = detail;
    try {
      const answer = await api.post<{ id?: unknown } | null>('/telemetry/play-sessions', { userGameId, source });
      const id = sessionIdOf(answer.data);
      // An answer without an id gives nothing to beat or end: keep the session in the queue instead.
      if (id === null) throw new Error('play session answer without an id');
      // Disposed while the service answered: as after a reload, nothing more runs for it.
      if (this.disposed) return;
      this.serverSessionId = id;
      this.banner = { sessionId: id, gameTitle, source, watchExePath };
      this.changed();
      const beat = () => {
        api.patch(`/telemetry/play-sessions/${encodeURIComponent(id)}/heartbeat`).catch(() => {
          void enqueueTelemetry('heartbeat', { sessionId: id, userGameId, source, clientTimestamp: new Date().toISOString() });
        });
      };
      beat();
      this.heartbeatTimer = setInterval(beat, HEARTBEAT_MS);
    } catch (error) {
      if (this.disposed) return;
      log.warn(
        'play_session_start_failed',
        { message: getApiErrorMessage(error, translate('telemetry.saveFailed')) },
        'QM-UI-SESSION-001',
      );
      const t = new Date().toISOString();
      this.offlineStart = { userGameId, source, startClientTimestamp: t };
      void enqueueTelemetry('start', { userGameId, source, clientTimestamp: t });
      this.banner = { sessionId: `offline-${Date.now()}`, gameTitle, source, watchExePath };
      this.changed();
      this.heartbeatTimer = setInterval(() => {
        void enqueueTelemetry('heartbeat', { userGameId, source, startClientTimestamp: t, clientTimestamp: new Date().toISOString() });
      }, HEARTBEAT_MS);
    }
    if (isShellWebview()) this.startProcessWatch(source, detail.pid, watchExePath, resumed);
  }

  // A resumed game was just seen running: its grace period is long over.
  private startProcessWatch(source: string, pid: number | null, watchExePath: string | null, resumed?: Resumed) {
    const path = (watchExePath ?? '').trim();
    const newState = (): ExeWatchState =>
      resumed
        ? { launchedAt: monotonicNow() - WATCH_GRACE_MS, seenProcess: true, idlePolls: 0 }
        : { launchedAt: monotonicNow(), seenProcess: false, idlePolls: 0 };
    if (source === 'LOCAL' && pid != null) {
      this.knownExePaths = new Set(resumed?.knownExePaths);
      this.knownPids = new Set([pid, ...(resumed?.knownPids ?? [])]);
      const state = newState();
      this.watch = state;
      this.watchTimer = setInterval(() => void this.pollLocal(state, pid, path), LOCAL_POLL_MS);
    } else if (path) {
      const state = newState();
      this.watch = state;
      this.watchTimer = setInterval(() => void this.pollPath(state, path), PATH_POLL_MS);
    }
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
    for (const p of listOf(status.treeExePaths)) if (typeof p === 'string') this.knownExePaths.add(p);
    for (const p of listOf(status.treePids)) if (typeof p === 'number') this.knownPids.add(p);
    // Idle polls count from the first poll, so a game that exited before it is ended too.
    if (status.running) {
      state.seenProcess = true;
      state.idlePolls = 0;
    } else {
      state.idlePolls += 1;
    }
    if (monotonicNow() - state.launchedAt < WATCH_GRACE_MS) return;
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
    if (running) {
      state.seenProcess = true;
      state.idlePolls = 0;
    }
    if (monotonicNow() - state.launchedAt < WATCH_GRACE_MS) return;
    if (state.seenProcess && !running) void this.endPlaySession();
  }

  async endPlaySession(): Promise<void> {
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    if (this.watchTimer) clearInterval(this.watchTimer);
    this.heartbeatTimer = null;
    this.watchTimer = null;
    this.watch = null;
    this.knownExePaths = new Set();
    this.knownPids = new Set();

    const serverId = this.serverSessionId;
    const offline = this.offlineStart;
    const last = this.lastLaunch;
    this.serverSessionId = null;
    this.offlineStart = null;
    this.lastLaunch = null;
    this.launched = null;
    if (this.banner) {
      this.banner = null;
      this.changed();
    }

    const now = new Date().toISOString();
    const userGameId = offline?.userGameId ?? last?.userGameId;
    const source = offline?.source ?? last?.source;
    const payload = { userGameId, source, clientTimestamp: now };
    // Awaited, as the queued end, so that both reach the store before a sign-out switches it away.
    const patched = userGameId ? patchLibraryEntryLastPlayedEnded(this.queryClient, userGameId, now).catch(() => {}) : null;

    if (serverId && !serverId.startsWith('offline-')) {
      try {
        const answer = await api.post<{ scheduleInsight?: string } | null>(
          `/telemetry/play-sessions/${encodeURIComponent(serverId)}/end`,
        );
        void this.queryClient.invalidateQueries({ queryKey: qk.telemetry.root });
        const insight = answer.data?.scheduleInsight;
        if (typeof insight === 'string' && insight !== '') this.showInsight(insight);
      } catch {
        // Awaited, so the end is in the queue before whatever comes next (a new start, the quit).
        await enqueueTelemetry('end', { sessionId: serverId, ...payload });
      }
    } else if (offline || last) {
      await enqueueTelemetry('end', payload);
    }
    await patched;
  }

  private showInsight(insight: string) {
    if (this.disposed) return;
    api
      .post('/telemetry/product-events', {
        name: 'schedule_insight_shown',
        timestamp: new Date().toISOString(),
        screen: 'dashboard_rhythm',
        pageNumber: 1,
        queryLength: insight.length,
      })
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
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    if (this.watchTimer) clearInterval(this.watchTimer);
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.heartbeatTimer = null;
    this.watchTimer = null;
    this.toastTimer = null;
    this.watch = null;
  }
}

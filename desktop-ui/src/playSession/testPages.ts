// Launcher pages for the tracker's tests: each page is a fresh set of modules with the tracker
// attached, as a reload or a new start of the program gives, over the test's one fake shell and
// fake service. Opening a page drops the one before it without ending anything, as a reload does.
import { vi } from 'vitest';

import type { LaunchedEventDetail } from '../library/types';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import type { TrackerView } from './playSessionTracker';

type Store = typeof import('../offline/shellStore');
type Tracking = typeof import('./pageTracking');

export interface TrackerPage {
  store: Store;
  tracking: Tracking;
  view: () => TrackerView;
}

let current: TrackerPage | undefined;

export interface TrackerFakes {
  fake: FakeApi;
  shell: FakeShell;
  /** The service: unreachable when `down`; it numbers the sessions it starts (ps-1, ps-2, ...). */
  svc: { down: boolean; sessions: number };
  /** Whether the game runs, as the shell's checks see it (its tree: pids 100 and 101). */
  game: { running: boolean };
  /** The service requests and the user switches, in the order they came. */
  order: string[];
}

/** The fake service and shell of a game's play session, on fake timers and a fresh window storage. */
export function installTrackerFakes(): TrackerFakes {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date', 'performance'] });
  sessionStorage.clear();
  const svc = { down: false, sessions: 0 };
  const game = { running: true };
  const order: string[] = [];
  const fake = installFakeApi({
    fallback: (req) => {
      order.push(`${req.method} ${req.url.pathname}`);
      if (svc.down) return 'network-error';
      if (req.url.pathname === '/telemetry/play-sessions') return json(200, { id: `ps-${++svc.sessions}` });
      return json(200, {});
    },
  });
  const shell = installFakeShell();
  shell.answer('check_local_play_session', () => ({ running: game.running, treeExePaths: game.running ? ['\\games\\pines\\engine'] : [], treePids: game.running ? [100, 101] : [] }));
  shell.answer('is_executable_path_running', () => game.running);
  shell.answer('offline_switch_user', (args) => {
    order.push(`switch ${String(args.userId)}`);
    return null;
  });
  return { fake, shell, svc, game, order };
}

export function removeTrackerFakes(): void {
  closePage();
  vi.useRealTimers();
  removeFakeShell();
}

/** A fresh page with the tracker attached, its user switched as the start-up check does (none: not switched). */
export async function openPage(userId: string | null): Promise<TrackerPage> {
  closePage();
  vi.resetModules();
  (await import('../api')).markAuthSessionReady();
  const store = await import('../offline/shellStore');
  const tracking = await import('./pageTracking');
  let last: TrackerView = { banner: null, toast: null, notice: null };
  tracking.attachPlaySessionTracking({ invalidateQueries: () => {} }, (v) => (last = v));
  if (userId !== null) await store.switchOfflineUser(userId);
  await vi.advanceTimersByTimeAsync(0);
  current = { store, tracking, view: () => last };
  return current;
}

/** The page goes away (a reload, a crash, the program killed): its timers stop, nothing is ended. */
export function closePage(): void {
  current?.tracking.stopPlaySessionTracking();
  current = undefined;
}

/** A finished launch, announced as the library does, and the tracker's first steps run. */
export async function launch(detail: LaunchedEventDetail): Promise<void> {
  const { dispatchQuillmarLaunched } = await import('../launch/launchGame');
  dispatchQuillmarLaunched(detail);
  await vi.advanceTimersByTimeAsync(0);
}

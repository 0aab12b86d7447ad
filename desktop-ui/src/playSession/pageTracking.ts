// The page keeps one tracker per signed-in user, apart from the component that shows it: a screen
// that fails to render takes the component down with it, but never the tracking of a running game.
// Only a new user (or sign-out) ends it, as the tracking belongs to that user's play time: the open
// session is ended first, while the user's queue can still take its end, and a watched game that
// still runs when the same user is back gets a new session.
// A session that an earlier page of the user left open (a reload, a crash, the program ended
// without quitting) is taken up once the store has been switched to that user, never before:
// until then the shell's store may still be another user's.
// Quitting the program closes the open session first, so its end is sent (or queued) rather than
// lost with the page.
import { registerQuitStep } from '../frame/appQuit';
import { QUILLMAR_LAUNCHED } from '../launch/launchGame';
import { QUILLMAR_TELEMETRY_SYNCED } from '../offline/replay';
import { activeOfflineUser, beforeOfflineUserSwitch, onOfflineUserSwitched } from '../offline/shellStore';
import type { QueryClientLike } from '../query/client';
import type { LaunchedEventDetail } from '../library/types';
import { PlaySessionTrackerCore, type TrackerView } from './playSessionTracker';
import { saveSuspendedGame, takeSuspendedGame } from './suspendedGame';

interface PageTracking {
  core: PlaySessionTrackerCore;
  queryClient: QueryClientLike;
  views: Set<(view: TrackerView) => void>;
  stop: () => void;
}

let current: PageTracking | null = null;

function startTracking(queryClient: QueryClientLike): PageTracking {
  const views = new Set<(view: TrackerView) => void>();
  const core = new PlaySessionTrackerCore(queryClient, (view) => {
    for (const v of [...views]) v(view);
  });
  const onLaunched = (e: Event) => void core.handleLaunched((e as CustomEvent<LaunchedEventDetail>).detail);
  const onSynced = () => core.afterReplay();
  window.addEventListener(QUILLMAR_LAUNCHED, onLaunched);
  window.addEventListener(QUILLMAR_TELEMETRY_SYNCED, onSynced);
  // Tracking opened before the start-up check belongs to the user it then switches to; a switch
  // that failed for that user still leaves the game tracked with the service.
  let owner = activeOfflineUser();
  let restored = false;
  const resumeFor = (userId: string) => {
    if (!restored && activeOfflineUser() === userId) {
      restored = true;
      void core.restoreStored();
    }
    const game = takeSuspendedGame(userId);
    if (game) void core.resume(game);
  };
  const stopSuspending = beforeOfflineUserSwitch(async (_next, current) => {
    if (owner !== null && owner !== current) return;
    const game = await core.suspend();
    if (game) saveSuspendedGame(current, game);
  });
  const stopUserWatch = onOfflineUserSwitched((_active, requested) => {
    if (requested !== null && (owner === null || owner === requested)) {
      owner = requested;
      resumeFor(requested);
      return;
    }
    stopPlaySessionTracking();
  });
  if (owner !== null) resumeFor(owner);
  const stopQuitStep = registerQuitStep(() => core.quit());
  const tracking: PageTracking = {
    core,
    queryClient,
    views,
    stop: () => {
      stopSuspending();
      stopUserWatch();
      stopQuitStep();
      window.removeEventListener(QUILLMAR_LAUNCHED, onLaunched);
      window.removeEventListener(QUILLMAR_TELEMETRY_SYNCED, onSynced);
      core.dispose();
    },
  };
  return tracking;
}

/** Shows the page's tracker through `onView` (at once and on every change) until detached. */
export function attachPlaySessionTracking(
  queryClient: QueryClientLike,
  onView: (view: TrackerView) => void,
): { core: PlaySessionTrackerCore; detach: () => void } {
  // One query client per page: another one is another page root.
  if (current && current.queryClient !== queryClient) stopPlaySessionTracking();
  current ??= startTracking(queryClient);
  const tracking = current;
  tracking.views.add(onView);
  onView(tracking.core.view());
  return { core: tracking.core, detach: () => void tracking.views.delete(onView) };
}

export function stopPlaySessionTracking(): void {
  current?.stop();
  current = null;
}

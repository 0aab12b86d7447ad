import { useEffect, useState } from 'react';

import { DRAG_ATTR } from '../frame/dragRegion';
import { QUILLMAR_LAUNCHED } from '../launch/launchGame';
import { QUILLMAR_TELEMETRY_SYNCED, startOfflineSync, useQueryClientLike } from '../library/shellDeps';
import type { LaunchedEventDetail } from '../library/types';
import { PlaySessionTrackerCore, type TrackerView } from './playSessionTracker';
import './playSession.css';

export function PlaySessionTracker() {
  const queryClient = useQueryClientLike();
  const [tracker, setTracker] = useState<PlaySessionTrackerCore | null>(null);
  const [view, setView] = useState<TrackerView>({ banner: null, toast: null });

  useEffect(() => {
    startOfflineSync();
    const core = new PlaySessionTrackerCore(queryClient, setView);
    setTracker(core);
    const onLaunched = (e: Event) => void core.handleLaunched((e as CustomEvent<LaunchedEventDetail>).detail);
    const onSynced = () => core.afterReplay();
    window.addEventListener(QUILLMAR_LAUNCHED, onLaunched);
    window.addEventListener(QUILLMAR_TELEMETRY_SYNCED, onSynced);
    return () => {
      window.removeEventListener(QUILLMAR_LAUNCHED, onLaunched);
      window.removeEventListener(QUILLMAR_TELEMETRY_SYNCED, onSynced);
      core.dispose();
    };
  }, [queryClient]);

  return (
    <>
      {view.banner && (
        <div className="play-session-banner" role="status" {...{ [DRAG_ATTR]: 'false' }}>
          <span>
            Play time tracking: <strong>{view.banner.gameTitle}</strong>
          </span>
          <button type="button" onClick={() => void tracker?.endPlaySession()}>
            End
          </button>
        </div>
      )}
      {view.toast && (
        <div className="play-session-toast" role="status">
          {view.toast}
        </div>
      )}
    </>
  );
}

import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';

import { DRAG_ATTR } from '../frame/dragRegion';
import '../i18n/texts/common';
import { translate } from '../i18n/translate';
import { startOfflineSync } from '../offline/replay';
import { attachPlaySessionTracking } from './pageTracking';
import type { PlaySessionTrackerCore, TrackerView } from './playSessionTracker';
import './playSession.css';

export function PlaySessionTracker() {
  const queryClient = useQueryClient();
  const [tracker, setTracker] = useState<PlaySessionTrackerCore | null>(null);
  const [view, setView] = useState<TrackerView>({ banner: null, toast: null, notice: null });

  useEffect(() => {
    startOfflineSync();
    // Unmounting only stops showing the tracker: the game's session goes on being tracked.
    const { core, detach } = attachPlaySessionTracking(queryClient, setView);
    setTracker(core);
    return detach;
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
      {view.notice && (
        <div className="play-session-toast play-session-notice" role="status" {...{ [DRAG_ATTR]: 'false' }}>
          <span>{view.notice}</span>
          <button type="button" onClick={() => tracker?.dismissNotice()}>
            {translate('common.dismiss')}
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

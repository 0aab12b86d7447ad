import { useEffect } from 'react';

import { isShellWebview } from '../shell/bridge';
import { startDeepLinks } from './deepLinks';

// Started once per page load, even under a development double mount.
let started = false;

export function DeepLinkListener(): null {
  useEffect(() => {
    if (started || !isShellWebview()) return;
    started = true;
    void startDeepLinks();
  }, []);
  return null;
}

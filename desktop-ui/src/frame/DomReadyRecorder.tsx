import { useEffect } from 'react';

import { createLogger } from '../diagnostics/logger';

const log = createLogger('ui.startup');
let recorded = false;

export function domReadyDurationMs(): number {
  const nav = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
  return Math.round(nav ? nav.domContentLoadedEventEnd : performance.now());
}

export function DomReadyRecorder() {
  useEffect(() => {
    if (recorded) return;
    recorded = true;
    log.info('webview_dom_ready', { durationMs: domReadyDurationMs() });
  }, []);
  return null;
}

// Shortlist sessions are switched off: this page stands in for the classic one.
import { useEffect } from 'react';

import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SHORTLIST_SESSIONS_ENABLED } from '../../navigation/hrefs';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';

function ShortlistRedirect() {
  useEffect(() => {
    if (!SHORTLIST_SESSIONS_ENABLED) shellRouterReplace(pageRouter, `/sessions/new/${window.location.search}`);
  }, []);
  return null;
}

mountPage(
  <>
    <ShortlistRedirect />
    <LauncherLayout />
  </>,
);

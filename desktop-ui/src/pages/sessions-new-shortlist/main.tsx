// Shortlist sessions are switched off: this page then replaces itself by the classic one and
// shows nothing while it does.
import { useEffect } from 'react';

import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SHORTLIST_SESSIONS_ENABLED } from '../../navigation/hrefs';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';
import { SessionCreatePage } from '../../sessionCreate/SessionCreatePage';
import { SignedInPage } from '../../social/SignedInPage';

function ShortlistRedirect() {
  useEffect(() => {
    shellRouterReplace(pageRouter, `/sessions/new/${window.location.search}`);
  }, []);
  return null;
}

mountPage(
  SHORTLIST_SESSIONS_ENABLED ? (
    <LauncherLayout>
      <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} mode="shortlist" />} />
    </LauncherLayout>
  ) : (
    <ShortlistRedirect />
  ),
);

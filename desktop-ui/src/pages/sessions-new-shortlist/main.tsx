// Shortlist sessions are switched off: this page replaces itself by the classic one, showing
// only the boot screen while it does.
import { useEffect } from 'react';

import { mountPage } from '../../app/mount';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';
import { translate } from '../../i18n/translate';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SHORTLIST_SESSIONS_ENABLED } from '../../navigation/hrefs';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';

function ShortlistRedirect() {
  useEffect(() => {
    if (!SHORTLIST_SESSIONS_ENABLED) shellRouterReplace(pageRouter, `/sessions/new/${window.location.search}`);
  }, []);
  return <LauncherBootScreen message={translate('common.redirecting')} />;
}

mountPage(SHORTLIST_SESSIONS_ENABLED ? <LauncherLayout /> : <ShortlistRedirect />);

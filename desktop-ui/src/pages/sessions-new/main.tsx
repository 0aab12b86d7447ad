import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SessionCreateView } from '../../launcher/SessionCreateView';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';
import { launcherClientRouteFromLocation } from '../../navigation/hrefs';
import { SessionCreatePage } from '../../sessionCreate/SessionCreatePage';
import { SignedInPage } from '../../social/SignedInPage';

// Read like the launcher's in-place route: a blank game id is none, a padded one is trimmed.
const initialGameId = launcherClientRouteFromLocation(window.location.pathname, window.location.search)?.gameId ?? '';

LAUNCHER_VIEWS.sessionCreate.provide(SessionCreateView);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} initialGameId={initialGameId} />} />
  </LauncherLayout>,
);

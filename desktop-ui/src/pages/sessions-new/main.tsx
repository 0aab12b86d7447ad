import { mountLauncherPage } from '../../app/mountLauncherPage';
import { SessionCreateView } from '../../launcher/SessionCreateView';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';
import { launcherClientRouteFromLocation } from '../../navigation/hrefs';
import { SessionCreatePage } from '../../sessionCreate/SessionCreatePage';
import { SignedInPage } from '../../social/SignedInPage';

// Read like the launcher's in-place route: a blank game id is none, a padded one is trimmed.
const initialGameId = launcherClientRouteFromLocation(window.location.pathname, window.location.search)?.gameId ?? '';

mountLauncherPage(
  LAUNCHER_VIEWS.sessionCreate,
  SessionCreateView,
  <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} initialGameId={initialGameId} />} />,
);

import { mountLauncherPage } from '../../app/mountLauncherPage';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';
import { SessionsPage } from '../../sessions/SessionsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountLauncherPage(LAUNCHER_VIEWS.sessions, SessionsPage, <SignedInPage render={(viewer) => <SessionsPage viewer={viewer} />} />);

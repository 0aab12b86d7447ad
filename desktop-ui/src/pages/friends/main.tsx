import { mountLauncherPage } from '../../app/mountLauncherPage';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';
import { FriendsPage } from '../../social/FriendsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountLauncherPage(LAUNCHER_VIEWS.friends, FriendsPage, <SignedInPage render={(viewer) => <FriendsPage viewer={viewer} />} />);

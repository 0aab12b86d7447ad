import { AccountPage } from '../../account/AccountPage';
import { mountLauncherPage } from '../../app/mountLauncherPage';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';

mountLauncherPage(LAUNCHER_VIEWS.account, AccountPage, <AccountPage />);

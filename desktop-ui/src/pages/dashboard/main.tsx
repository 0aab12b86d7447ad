import { mountLauncherPage } from '../../app/mountLauncherPage';
import { DashboardPage } from '../../library/screens/DashboardBody';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';

mountLauncherPage(LAUNCHER_VIEWS.dashboard, DashboardPage, <DashboardPage />);

import { mountPage } from '../../app/mount';
import { DashboardPage } from '../../library/screens/DashboardBody';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';

LAUNCHER_VIEWS.dashboard.provide(DashboardPage);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <DashboardPage />
  </LauncherLayout>,
);

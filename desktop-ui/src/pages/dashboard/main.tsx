import { mountPage } from '../../app/mount';
import { DashboardView } from '../../launcher/DashboardView';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <DashboardView />
  </LauncherLayout>,
);

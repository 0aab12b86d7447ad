import { mountPage } from '../../app/mount';
import { DashboardPage } from '../../library/screens/DashboardBody';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <DashboardPage />
  </LauncherLayout>,
);

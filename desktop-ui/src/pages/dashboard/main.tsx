import { mountPage } from '../../app/mount';
import { DashboardBody } from '../../library/screens/DashboardBody';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <DashboardBody />
  </LauncherLayout>,
);

import { AccountPage } from '../../account/AccountPage';
import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <AccountPage />
  </LauncherLayout>,
);

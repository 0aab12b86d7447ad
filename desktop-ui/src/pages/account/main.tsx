import { AccountPage } from '../../account/AccountPage';
import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';

LAUNCHER_VIEWS.account.provide(AccountPage);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <AccountPage />
  </LauncherLayout>,
);

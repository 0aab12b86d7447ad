import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';
import { FriendsPage } from '../../social/FriendsPage';
import { SignedInPage } from '../../social/SignedInPage';

LAUNCHER_VIEWS.friends.provide(FriendsPage);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <FriendsPage viewer={viewer} />} />
  </LauncherLayout>,
);

import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';
import { SessionsPage } from '../../sessions/SessionsPage';
import { SignedInPage } from '../../social/SignedInPage';

LAUNCHER_VIEWS.sessions.provide(SessionsPage);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <SessionsPage viewer={viewer} />} />
  </LauncherLayout>,
);

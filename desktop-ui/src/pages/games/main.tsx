import { mountPage } from '../../app/mount';
import { GamesLibraryPage } from '../../library/screens/GamesLibraryPage';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { LAUNCHER_VIEWS, preloadLauncherViewsInShell } from '../../launcher/tabViews';

LAUNCHER_VIEWS.games.provide(GamesLibraryPage);
preloadLauncherViewsInShell();
mountPage(
  <LauncherLayout>
    <GamesLibraryPage />
  </LauncherLayout>,
);

import { mountPage } from '../../app/mount';
import { GamesLibraryPage } from '../../library/screens/GamesLibraryPage';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <GamesLibraryPage />
  </LauncherLayout>,
);

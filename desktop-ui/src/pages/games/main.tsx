import { mountLauncherPage } from '../../app/mountLauncherPage';
import { GamesLibraryPage } from '../../library/screens/GamesLibraryPage';
import { LAUNCHER_VIEWS } from '../../launcher/tabViews';

mountLauncherPage(LAUNCHER_VIEWS.games, GamesLibraryPage, <GamesLibraryPage />);

import { mountPage } from '../../app/mount';
import { GamesLibraryPage } from '../../library/screens/GamesLibraryPage';

mountPage(<GamesLibraryPage />);

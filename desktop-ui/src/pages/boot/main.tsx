// "/": the boot screen (where it leads once signed-in state exists is decided there).
import { mountPage } from '../../app/mount';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';

mountPage(<LauncherBootScreen message="Starting Quillmar…" />);

// "/": the boot screen, then to sign-in or to the launcher.
import { mountPage } from '../../app/mount';
import { BootPage } from '../../launcher/BootPage';

mountPage(<BootPage />);

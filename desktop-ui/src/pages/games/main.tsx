import { mountPage } from '../../app/mount';
import { PagePlaceholder } from '../../app/PagePlaceholder';
import { translate } from '../../i18n/translate';
import { LauncherLayout } from '../../launcher/LauncherLayout';

mountPage(
  <LauncherLayout>
    <PagePlaceholder name={translate('nav.allGames')} />
  </LauncherLayout>,
);

import { mountPage } from '../../app/mount';
import { PagePlaceholder } from '../../app/PagePlaceholder';
import { translate } from '../../i18n/translate';

mountPage(<PagePlaceholder name={translate('app.completingDiscordSignIn')} />);

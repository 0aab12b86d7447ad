import { mountPage } from '../../app/mount';
import { PagePlaceholder } from '../../app/PagePlaceholder';

mountPage(<PagePlaceholder name="Reset password" />);

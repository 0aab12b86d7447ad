import { mountPage } from '../../app/mount';
import { SessionsPage } from '../../sessions/SessionsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountPage(<SignedInPage render={(user) => <SessionsPage viewer={user} />} />);

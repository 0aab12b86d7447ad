import { mountPage } from '../../app/mount';
import { FriendsPage } from '../../social/FriendsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountPage(<SignedInPage render={(user) => <FriendsPage viewer={user} />} />);

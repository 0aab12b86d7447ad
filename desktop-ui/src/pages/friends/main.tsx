import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { FriendsPage } from '../../social/FriendsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <FriendsPage viewer={viewer} />} />
  </LauncherLayout>,
);

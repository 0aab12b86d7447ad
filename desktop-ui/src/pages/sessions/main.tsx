import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SessionsPage } from '../../sessions/SessionsPage';
import { SignedInPage } from '../../social/SignedInPage';

mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <SessionsPage viewer={viewer} />} />
  </LauncherLayout>,
);

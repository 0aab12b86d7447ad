import { mountPage } from '../../app/mount';
import { LauncherLayout } from '../../launcher/LauncherLayout';
import { SessionCreatePage } from '../../sessionCreate/SessionCreatePage';
import { SignedInPage } from '../../social/SignedInPage';

const initialGameId = new URLSearchParams(window.location.search).get('gameId') ?? '';

mountPage(
  <LauncherLayout>
    <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} initialGameId={initialGameId} />} />
  </LauncherLayout>,
);

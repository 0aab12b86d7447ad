// The view of each tab. A tab whose screens are not built yet shows an empty body.
import type { ComponentType } from 'react';

import { AccountPage } from '../account/AccountPage';
import { PagePlaceholder } from '../components/PagePlaceholder';
import { DashboardPage } from '../library/screens/DashboardBody';
import { GamesLibraryPage } from '../library/screens/GamesLibraryPage';
import '../i18n/texts/session';
import { translate } from '../i18n/translate';
import type { LauncherTab } from '../navigation/hrefs';
import { SessionCreatePage } from '../sessionCreate/SessionCreatePage';
import { SessionsPage } from '../sessions/SessionsPage';
import { FriendsPage } from '../social/FriendsPage';
import { SignedInPage } from '../social/SignedInPage';

export const TAB_VIEWS: Record<LauncherTab, ComponentType> = {
  dashboard: DashboardPage,
  games: GamesLibraryPage,
  friends: () => <SignedInPage render={(viewer) => <FriendsPage viewer={viewer} />} />,
  sessions: () => <SignedInPage render={(viewer) => <SessionsPage viewer={viewer} />} />,
  account: AccountPage,
};

export function SessionCreateView({ mode, gameId }: { mode: string; gameId?: string }) {
  if (mode === 'classic') {
    return <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} initialGameId={gameId ?? ''} />} />;
  }
  return <PagePlaceholder name={translate('session.create.breadcrumb')} data-mode={mode} data-game-id={gameId} />;
}

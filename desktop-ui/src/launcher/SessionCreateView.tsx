// Session creation as the launcher's client route, loaded with its screens when first opened.
// Shortlist creation, whose screens are not built yet, shows an empty body.
import { PagePlaceholder } from '../components/PagePlaceholder';
import '../i18n/texts/session.create';
import { translate } from '../i18n/translate';
import { SessionCreatePage } from '../sessionCreate/SessionCreatePage';
import { SignedInPage } from '../social/SignedInPage';

export function SessionCreateView({ mode, gameId }: { mode: string; gameId?: string }) {
  if (mode === 'classic') {
    return <SignedInPage render={(viewer) => <SessionCreatePage viewer={viewer} initialGameId={gameId ?? ''} />} />;
  }
  return <PagePlaceholder name={translate('session.create.breadcrumb')} data-mode={mode} data-game-id={gameId} />;
}

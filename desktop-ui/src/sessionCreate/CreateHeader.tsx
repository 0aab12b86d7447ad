// The page's header: back to the sessions, the mode's title and description, the other mode.
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session.create';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import type { CreateMode } from './form';
import './sessionCreate.css';
import './CreateHeader.css';

export function CreateHeader({ mode }: { mode: CreateMode }) {
  const { t } = useTranslation();
  const classic = mode === 'classic';
  const headerKey = classic ? 'session.create.header.classic' : 'session.create.header.shortlist';
  return (
    <header className="sc-header">
      <ShellSafeLink href="/sessions/" className="sc-back">
        <span aria-hidden="true">← </span>
        {t('session.create.breadcrumb')}
      </ShellSafeLink>
      <h1 className="sc-title" id="sc-title">
        {t(`${headerKey}.title`)}
      </h1>
      <p className="sc-description">{t(`${headerKey}.description`)}</p>
      {(SHORTLIST_SESSIONS_ENABLED || !classic) && (
        <ShellSafeLink href={classic ? '/sessions/new/shortlist' : '/sessions/new/'} className="sc-link">
          {t(`${headerKey}.altLabel`)}
        </ShellSafeLink>
      )}
    </header>
  );
}

// The not-found page, also shown by the boot page on a path that is no page of ours (the shell
// serves the boot page there), with the same look. It sits in the page root like every page, so
// the frameless window keeps its title bar here too.
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/nav';
import './NotFound.css';

export function NotFound() {
  const { t } = useTranslation();
  return (
    <div className="not-found-page">
      <div className="not-found">
        <h1>404</h1>
        <p>This page could not be found.</p>
      </div>
      <a className="not-found__home" href="/index.html">
        {t('nav.dashboard')}
      </a>
    </div>
  );
}

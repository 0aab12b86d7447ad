// The launcher's left column: the logo (a drag area of the window), the tab navigation in two
// groups and the profile card.
import { DRAG_ATTR } from '../frame/dragRegion';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/app';
import '../i18n/texts/nav';
import { NavItem } from './NavItem';
import { ProfileCard } from './ProfileCard';
import './LauncherSidebar.css';

export function LauncherSidebar() {
  const { t } = useTranslation();
  return (
    <aside className="sidebar">
      <div className="sidebar__logo" {...{ [DRAG_ATTR]: '' }}>
        <img src="/quillmar-logo.svg" width={128} height={41} alt={t('app.brandName')} />
      </div>
      <nav className="sidebar__nav" aria-label={t('nav.navigationAria')}>
        <p className="sidebar__section">{t('nav.workspaceSection')}</p>
        <ul>
          {(['dashboard', 'games', 'friends', 'sessions'] as const).map((tab) => (
            <NavItem key={tab} tab={tab} />
          ))}
        </ul>
        <p className="sidebar__section">{t('nav.accountSection')}</p>
        <ul>
          <NavItem tab="account" />
        </ul>
      </nav>
      <ProfileCard />
    </aside>
  );
}

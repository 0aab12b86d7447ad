// The launcher's top bar: the shown tab's title (a drag area of the window), the social sheet's
// button in compact mode, the notification bell and the updater.
import { Icon } from '../components/Icon';
import { useCompactLauncherShell, useLauncherTab, useRightRailDrawer } from '../components/launcherContexts';
import { DRAG_ATTR } from '../frame/dragRegion';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/app';
import '../i18n/texts/shell';
import { launcherClientRouteHref } from '../navigation/hrefs';
import { NotificationBell } from '../notifications/NotificationBell';
import { UpdaterButton } from '../updater/UpdaterButton';
import { TAB_TITLE_KEYS, tabOfPath } from './tabs';
import './LauncherHeader.css';

export function LauncherHeader() {
  const { t } = useTranslation();
  const { activeTab, useClientTabs, clientRoute } = useLauncherTab();
  const compact = useCompactLauncherShell();
  const drawer = useRightRailDrawer();
  // A client route is titled by its own address, as its page is in a browser.
  const path = useClientTabs ? (clientRoute ? launcherClientRouteHref(clientRoute) : null) : window.location.pathname;
  const tab = path === null ? activeTab : tabOfPath(path);
  const title = tab ? t(TAB_TITLE_KEYS[tab]) : t('app.brandName');
  return (
    <header className="launcher-header">
      <div className="launcher-header__title" {...{ [DRAG_ATTR]: '' }}>
        <h1>{title}</h1>
      </div>
      <div className="launcher-header__actions">
        {compact && (
          <button
            type="button"
            className="icon-button"
            aria-label={t('shell.friendsSessionsPanel')}
            aria-expanded={drawer.open}
            aria-controls="launcher-social-sheet"
            onClick={drawer.toggle}
          >
            <Icon name="panel" />
          </button>
        )}
        <span className="launcher-header__divider" aria-hidden="true" />
        <NotificationBell />
        <UpdaterButton />
      </div>
    </header>
  );
}

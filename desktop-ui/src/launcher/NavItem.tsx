// One entry of the sidebar's navigation: a button that switches the tab in place inside the shell,
// else a link to the tab's page (prefetched on hover and focus).
import { Icon } from '../components/Icon';
import { useLauncherTab } from '../components/launcherContexts';
import { useTranslation } from '../i18n/I18nProvider';
import { LAUNCHER_TAB_HREFS, type LauncherTab } from '../navigation/hrefs';
import { prefetchRoute } from '../navigation/prefetch';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { TAB_LABEL_KEYS } from './tabs';

export function NavItem({ tab }: { tab: LauncherTab }) {
  const { t } = useTranslation();
  const { activeTab, setActiveTab, useClientTabs } = useLauncherTab();
  const href = LAUNCHER_TAB_HREFS[tab];
  const active = useClientTabs
    ? activeTab === tab
    : window.location.pathname === href || window.location.pathname.startsWith(href);
  const className = `nav-item${active ? ' nav-item--active' : ''}`;
  const label = (
    <>
      <Icon name={tab === 'account' ? 'settings' : tab} className="nav-item__icon" />
      <span>{t(TAB_LABEL_KEYS[tab])}</span>
    </>
  );
  return (
    <li>
      {useClientTabs ? (
        <button type="button" className={className} aria-current={active ? 'page' : undefined} data-tab={tab} onClick={() => setActiveTab(tab)}>
          {label}
        </button>
      ) : (
        <ShellSafeLink
          href={href}
          className={className}
          aria-current={active ? 'page' : undefined}
          data-tab={tab}
          onMouseEnter={() => prefetchRoute(href)}
          onFocus={() => prefetchRoute(href)}
        >
          {label}
        </ShellSafeLink>
      )}
    </li>
  );
}

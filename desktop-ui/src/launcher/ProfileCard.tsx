// The signed-in user at the foot of the sidebar: picture or initials, name, and the account and
// sign-out buttons.
import { useState } from 'react';

import { useServiceReach, type ServiceReach } from '../api/reachability';
import { useAuth } from '../auth/AuthState';
import { Icon } from '../components/Icon';
import { useLauncherTab } from '../components/launcherContexts';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/nav';
import { resetLauncherWarm } from '../library/warm';
import { LAUNCHER_TAB_HREFS } from '../navigation/hrefs';
import { pageRouter, shellRouterPush, shellRouterReplace } from '../navigation/navigate';
import { avatarInitials } from './tabs';
import './ProfileCard.css';

const STATUS_TEXT = { online: 'nav.online', offline: 'nav.offline', unknown: 'common.connectingEllipsis' } as const satisfies Record<ServiceReach, string>;

export function ProfileCard() {
  const { t } = useTranslation();
  const reach = useServiceReach();
  const { user, logout } = useAuth();
  const { setActiveTab, useClientTabs } = useLauncherTab();
  // The address that failed to load: a new picture gets its own chance.
  const [failedAvatar, setFailedAvatar] = useState<string | null>(null);
  const avatar = user?.avatarUrl?.trim();
  const avatarFailed = !!avatar && failedAvatar === avatar;
  const openAccount = () => {
    if (useClientTabs) setActiveTab('account');
    else shellRouterPush(pageRouter, LAUNCHER_TAB_HREFS.account);
  };
  return (
    <div className="profile-card">
      <button type="button" className="profile-card__main" aria-label={t('nav.accountProfileAria')} onClick={openAccount}>
        {avatar && !avatarFailed ? (
          <img className="avatar" src={avatar} alt="" onError={() => setFailedAvatar(avatar)} />
        ) : (
          <span className="avatar avatar--initials">{avatarInitials(user?.displayName)}</span>
        )}
        <span className="profile-card__text">
          <span className="profile-card__name">{user?.displayName || '-'}</span>
          <span className="profile-card__status">
            <span className={`status-dot status-dot--${reach}`} aria-hidden="true" />
            {t(STATUS_TEXT[reach])}
          </span>
        </span>
      </button>
      <button type="button" className="icon-button" aria-label={t('nav.settingsAria')} onClick={openAccount}>
        <Icon name="settings" />
      </button>
      <button
        type="button"
        className="icon-button"
        aria-label={t('nav.logoutAria')}
        onClick={async () => {
          await logout();
          resetLauncherWarm();
          shellRouterReplace(pageRouter, '/login/');
        }}
      >
        <Icon name="logout" />
      </button>
    </div>
  );
}

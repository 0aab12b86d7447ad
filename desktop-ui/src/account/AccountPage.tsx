// The account tab: profile, play-time sharing, desktop settings and support package, help, legal,
// e-mail change, notifications, Discord, linked stores and account deletion, in that order. The
// page holds the one message the sections report to (Discord and notifications have their own),
// shown under the buttons of the action that set it; the top of the page shows those of no action.
import { useMemo, useState } from 'react';

import { useAuth } from '../auth/AuthState';
import type { AuthUser } from '../auth/userCache';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { ActivitySection } from './ActivitySection';
import { DeleteAccountSection } from './DeleteAccountSection';
import { DesktopSection, useLogsStatus } from './DesktopSection';
import { useDiscordReturn } from './discordReturn';
import { DiscordSettingsSection } from './DiscordSettingsSection';
import { EmailSection } from './EmailSection';
import { HelpSection, LegalSection } from './HelpSections';
import { NotificationSettingsSection } from './NotificationSettingsSection';
import { PlatformsSection } from './PlatformsSection';
import { ProfileSection } from './ProfileSection';
import { PageMessageContext, useMessageAt, type PlacedMessage } from './SectionMessage';
import { useUserDraft } from './userDraft';
import './AccountPage.css';

export interface AccountPageProps {
  user: AuthUser;
  refreshUser(): Promise<void>;
  logout(): Promise<void>;
}

/** The account tab for the signed-in user; nothing without one (the launcher sends them to sign-in). */
export function AccountPage() {
  const { user, refreshUser, logout } = useAuth();
  if (!user) return null;
  return <AccountPageBody user={user} refreshUser={refreshUser} logout={logout} />;
}

export function AccountPageBody(props: AccountPageProps) {
  const [message, place] = useState<PlacedMessage | null>(null);
  const pageMessage = useMemo(() => ({ message, place }), [message]);
  return (
    <PageMessageContext.Provider value={pageMessage}>
      <AccountSections {...props} />
    </PageMessageContext.Provider>
  );
}

function AccountSections({ user, refreshUser, logout }: AccountPageProps) {
  const { t } = useTranslation();
  const top = useMessageAt('page');
  useDiscordReturn(top.show);
  const draft = useUserDraft(user);
  const logsStatus = useLogsStatus();

  return (
    <div className="account-page">
      <header className="account-page__header">
        <div>
          <p className="account-page__label">{t('account.page.settingsLabel')}</p>
          <h2 className="account-page__title">{t('account.page.title')}</h2>
        </div>
        <ShellSafeLink href="/dashboard/" className="button button--outline">
          {t('account.page.dashboardLink')}
        </ShellSafeLink>
      </header>
      {top.line}

      <ProfileSection draft={draft} refreshUser={refreshUser} />
      <ActivitySection draft={draft} />
      <DesktopSection logsStatus={logsStatus} />
      <HelpSection correlationId={logsStatus.logs?.correlationId ?? null} />
      <LegalSection />
      <EmailSection email={user.email} draft={draft} refreshUser={refreshUser} />
      <NotificationSettingsSection />
      <DiscordSettingsSection />
      <PlatformsSection zone={user.activityTimezone ?? null} />
      <DeleteAccountSection logout={logout} />
    </div>
  );
}

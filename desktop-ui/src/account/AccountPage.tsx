// The account tab: profile, play-time sharing, desktop settings and support package, help, legal,
// e-mail change, notifications, Discord, linked stores and account deletion.
import { useContext, useEffect, useState, type ReactNode } from 'react';

import { api, getApiErrorMessage } from '../api';
import { useAuth } from '../auth/AuthProvider';
import type { AuthUser } from '../auth/userCache';
import { useConfirmDialog } from '../frame/ConfirmDialog';
import { openUrlInSystemBrowser } from '../frame/openUrl';
import { buildSupportMailtoUrl, type SupportMailKind } from '../frame/supportMail';
import { useTranslation } from '../i18n/I18nProvider';
import { LauncherTabContext } from '../launcher/contexts';
import { resetLauncherWarm } from '../launcher/warm';
import { usePlatformMutations, type PlatformStatus } from '../library/platformMutations';
import { usePlatformStatuses } from '../library/queries';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { subscribeOfflineSyncStatus, type OfflineSyncStatus } from '../offline/replay';
import { isShellWebview } from '../shell/bridge';
import { legalPolicyUrl } from '../signin/components';
import { formatUserDateTime } from '../time/zones';
import { useDiscordReturn } from './discordReturn';
import { DiscordSettingsSection } from './DiscordSettingsSection';
import {
  exportSupportPackage,
  loadStartupPreferences,
  openLogsFolder,
  readLogsStatus,
  saveStartupPreferences,
  type LogsStatus,
} from './desktopShell';
import { logFileSizeText } from './accountRules';
import { NotificationSettingsSection } from './NotificationSettingsSection';
import { SectionMessage, type Message } from './SectionMessage';
import './account.css';
import { payloadText } from '../api/payloadText';

export const DISPLAY_NAME_MIN = 2;
export const DISPLAY_NAME_MAX = 64;
export const PASSWORD_MIN = 8;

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

function Field({ id, label, hint, children }: { id: string; label?: string; hint?: string; children: ReactNode }) {
  return (
    <div className="account-field">
      {label && (
        <label htmlFor={id} className="account-field__label">
          {label}
        </label>
      )}
      {children}
      {hint && (
        <span id={`${id}-hint`} className="account-field__hint">
          {hint}
        </span>
      )}
    </div>
  );
}

function Section({ id, title, intro, children }: { id: string; title: string; intro?: string; children?: ReactNode }) {
  return (
    <section className="account-section" aria-labelledby={`account-${id}-title`} data-section={id}>
      <h3 id={`account-${id}-title`} className="account-section__title">
        {title}
      </h3>
      {intro && <p className="account-section__intro">{intro}</p>}
      {children}
    </section>
  );
}

/** The one status line of the offline play-time sync, or nothing. */
export function offlineSyncLineKey(s: OfflineSyncStatus) {
  if (s.lastError) return 'account.activity.playtimeError' as const;
  if (s.pendingCount <= 0) return null;
  return s.syncing ? ('account.activity.playtimeSaving' as const) : ('account.activity.playtimeOffline' as const);
}

function useOfflineSyncStatus(): OfflineSyncStatus | null {
  const [status, setStatus] = useState<OfflineSyncStatus | null>(null);
  useEffect(() => subscribeOfflineSyncStatus(setStatus), []);
  return status;
}

export function AccountPageBody({ user, refreshUser, logout }: AccountPageProps) {
  const { t } = useTranslation();
  const dialogs = useConfirmDialog();
  const shell = isShellWebview();
  const [message, setMessage] = useState<Message | null>(null);
  const fail = (e: unknown) => setMessage({ text: getApiErrorMessage(e, t('common.somethingWentWrong')), ok: false });

  useDiscordReturn(setMessage);

  // Profile, sharing and e-mail fields start from the user and follow every change of the record.
  const [displayName, setDisplayName] = useState(user.displayName ?? '');
  const [avatarUrl, setAvatarUrl] = useState(user.avatarUrl ?? '');
  const [share, setShare] = useState(user.shareActivityScheduleWithFriends !== false);
  const [zone, setZone] = useState(user.activityTimezone ?? '');
  const [newEmail, setNewEmail] = useState(user.email ?? '');
  useEffect(() => {
    setDisplayName(user.displayName ?? '');
    setAvatarUrl(user.avatarUrl ?? '');
    setShare(user.shareActivityScheduleWithFriends !== false);
    setZone(user.activityTimezone ?? '');
    setNewEmail(user.email ?? '');
  }, [user.displayName, user.avatarUrl, user.shareActivityScheduleWithFriends, user.activityTimezone, user.email]);

  const [savingProfile, setSavingProfile] = useState(false);
  const trimmedName = displayName.trim();
  const saveProfile = async () => {
    setMessage(null);
    setSavingProfile(true);
    try {
      await api.patch('/users/me', {
        displayName: trimmedName,
        avatarUrl: avatarUrl.trim() || null,
        shareActivityScheduleWithFriends: share,
        activityTimezone: zone.trim() || null,
      });
      await refreshUser();
      setMessage({ text: t('account.page.profileSaved'), ok: true });
    } catch (e) {
      fail(e);
    } finally {
      setSavingProfile(false);
    }
  };

  const syncStatus = useOfflineSyncStatus();
  const syncLine = syncStatus ? offlineSyncLineKey(syncStatus) : null;

  // Start with Windows.
  const [launchOnStartup, setLaunchOnStartup] = useState(false);
  const [startupLoaded, setStartupLoaded] = useState(false);
  const [savingStartup, setSavingStartup] = useState(false);
  useEffect(() => {
    let live = true;
    void loadStartupPreferences().then((p) => {
      if (!live) return;
      setLaunchOnStartup(p.launchOnStartup);
      setStartupLoaded(true);
    });
    return () => {
      live = false;
    };
  }, []);
  const saveStartup = async () => {
    setMessage(null);
    setSavingStartup(true);
    try {
      const stored = await saveStartupPreferences(launchOnStartup);
      setLaunchOnStartup(stored.launchOnStartup);
      setMessage({ text: t('account.page.desktopSaved'), ok: true });
    } catch {
      // The shell's text is no service message: the page says only that it failed (logged).
      setMessage({ text: t('common.somethingWentWrong'), ok: false });
    } finally {
      setSavingStartup(false);
    }
  };

  // Support package and log files (desktop only).
  const [logs, setLogs] = useState<LogsStatus | null>(null);
  const [exporting, setExporting] = useState(false);
  const refreshLogs = async () => {
    const s = await readLogsStatus();
    if (s) setLogs(s);
  };
  // The launcher keeps this tab mounted behind the others: the page "opens" each time its tab is shown.
  const tabs = useContext(LauncherTabContext);
  const shown = !tabs || tabs.activeTab === 'account';
  useEffect(() => {
    if (shell && shown) void refreshLogs();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shell, shown]);
  const exportPackage = async () => {
    setMessage(null);
    setExporting(true);
    void refreshLogs();
    try {
      const path = await exportSupportPackage();
      setMessage({ text: t('account.page.exportSaved', { path }), ok: true });
    } catch {
      setMessage({ text: t('account.page.exportFailed'), ok: false });
    } finally {
      setExporting(false);
      void refreshLogs();
    }
  };
  const openLogs = async () => {
    setMessage(null);
    try {
      await openLogsFolder();
      await refreshLogs();
    } catch {
      setMessage({ text: t('account.page.logsFolderFailed'), ok: false });
    }
  };

  const openExternal = async (url: string) => {
    setMessage(null);
    try {
      await openUrlInSystemBrowser(url);
    } catch {
      setMessage({ text: t('common.somethingWentWrong'), ok: false });
    }
  };
  const sendMail = (kind: SupportMailKind) => {
    const url = buildSupportMailtoUrl(kind, 'desktop', logs?.correlationId ?? null);
    if (shell) {
      void openExternal(url);
    } else {
      // A browser hands a mailto: address to the mail program without leaving the page.
      setMessage(null);
      window.location.assign(url);
    }
  };

  // E-mail change.
  const [emailPassword, setEmailPassword] = useState('');
  const [updatingEmail, setUpdatingEmail] = useState(false);
  const sameEmail = newEmail.trim().toLowerCase() === (user.email ?? '').trim().toLowerCase();
  const updateEmail = async () => {
    setMessage(null);
    setUpdatingEmail(true);
    try {
      await api.patch('/users/me/email', { email: newEmail.trim(), password: emailPassword });
      setEmailPassword('');
      await refreshUser();
      setMessage({ text: t('account.page.emailUpdated'), ok: true });
    } catch (e) {
      fail(e);
    } finally {
      setUpdatingEmail(false);
    }
  };

  // Account deletion.
  const [deletePassword, setDeletePassword] = useState('');
  const [deleting, setDeleting] = useState(false);
  const deleteAccount = async () => {
    setMessage(null);
    const sure = await dialogs.confirm({ message: t('account.page.deleteConfirm'), destructive: true, confirmLabel: t('common.confirm') });
    if (!sure) return;
    setDeleting(true);
    try {
      await api.delete('/users/me', { password: deletePassword });
    } catch (e) {
      fail(e);
      setDeleting(false);
      return;
    }
    setDeletePassword('');
    await logout();
    resetLauncherWarm();
    shellRouterReplace(pageRouter, '/login/');
  };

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
      <div className="account-page__message" aria-live="polite">
        <SectionMessage message={message} />
      </div>

      <Section id="profile" title={t('account.profile.title')} intro={t('account.profile.intro')}>
        <Field id="account-display-name" label={t('account.profile.displayName')}>
          <input
            id="account-display-name"
            className="account-input"
            value={displayName}
            maxLength={DISPLAY_NAME_MAX}
            autoComplete="nickname"
            onChange={(e) => setDisplayName(e.target.value)}
          />
        </Field>
        <Field id="account-avatar-url" label={t('account.profile.avatarLabel')} hint={t('account.profile.avatarHint')}>
          <input
            id="account-avatar-url"
            aria-describedby="account-avatar-url-hint"
            className="account-input"
            type="url"
            value={avatarUrl}
            placeholder={t('account.profile.avatarPlaceholder')}
            onChange={(e) => setAvatarUrl(e.target.value)}
          />
        </Field>
        <div className="account-actions">
          <button
            type="button"
            className="button"
            disabled={savingProfile || trimmedName.length < DISPLAY_NAME_MIN}
            onClick={() => void saveProfile()}
          >
            {savingProfile ? t('common.saving') : t('account.profile.save')}
          </button>
        </div>
      </Section>

      <Section id="activity" title={t('account.activity.title')} intro={t('account.activity.intro')}>
        <label className="account-check">
          <input type="checkbox" checked={share} onChange={(e) => setShare(e.target.checked)} />
          <span>{t('account.activity.shareSchedule')}</span>
        </label>
        <Field id="account-time-zone" label={t('account.activity.timezoneLabel')} hint={t('account.activity.timezoneHint')}>
          <input
            id="account-time-zone"
            aria-describedby="account-time-zone-hint"
            className="account-input"
            value={zone}
            placeholder={t('account.activity.timezonePlaceholder')}
            onChange={(e) => setZone(e.target.value)}
          />
        </Field>
        <p className="account-note">{t('account.activity.saveViaProfile')}</p>
        {syncLine && (
          <p className={`account-sync${syncLine === 'account.activity.playtimeError' ? ' account-sync--error' : ''}`} data-sync-line="">
            {t(syncLine)}
          </p>
        )}
      </Section>

      <Section id="desktop" title={t('account.desktop.title')} intro={t('account.desktop.intro')}>
        <label className="account-check">
          <input
            type="checkbox"
            checked={launchOnStartup}
            disabled={!startupLoaded || savingStartup}
            onChange={(e) => setLaunchOnStartup(e.target.checked)}
          />
          <span>{t('account.desktop.launchOnStartup')}</span>
        </label>
        <div className="account-actions">
          <button type="button" className="button" disabled={!startupLoaded || savingStartup} onClick={() => void saveStartup()}>
            {savingStartup ? t('common.saving') : t('account.desktop.save')}
          </button>
        </div>
        {shell && (
          <div className="account-support">
            <hr className="account-rule" />
            <p className="account-section__intro">{t('account.desktop.diagnosticsIntro')}</p>
            <div className="account-actions">
              <button type="button" className="button" disabled={exporting} onClick={() => void exportPackage()}>
                {exporting ? t('account.desktop.exporting') : t('account.desktop.export')}
              </button>
              <button type="button" className="button button--outline" onClick={() => void openLogs()}>
                {t('account.desktop.openLogs')}
              </button>
            </div>
            {logs && (
              <div className="logs-box" data-logs-box="">
                <p className="logs-box__dir">{logs.logDir}</p>
                {logs.correlationId && <p className="logs-box__ref">{t('account.desktop.supportReference', { id: logs.correlationId })}</p>}
                {logs.files.length > 0 ? (
                  <ul className="logs-box__files">
                    {logs.files.map((f) => (
                      <li key={f.name}>
                        {f.name} ({logFileSizeText(f.sizeBytes)})
                      </li>
                    ))}
                  </ul>
                ) : (
                  <p className="account-muted">{t('account.desktop.noLogFilesYet')}</p>
                )}
              </div>
            )}
          </div>
        )}
      </Section>

      <Section id="help" title={t('account.help.title')} intro={t('account.help.intro')}>
        <div className="account-actions">
          <button type="button" className="button button--outline" onClick={() => sendMail('bug')}>
            {t('account.help.reportBug')}
          </button>
          <button type="button" className="button button--outline" onClick={() => sendMail('suggestion')}>
            {t('account.help.sendSuggestion')}
          </button>
        </div>
      </Section>

      <Section id="legal" title={t('account.legal.title')}>
        <div className="account-actions">
          <button type="button" className="link-button" onClick={() => void openExternal(legalPolicyUrl('privacy'))}>
            {t('account.legal.privacy')}
          </button>
          <button type="button" className="link-button" onClick={() => void openExternal(legalPolicyUrl('terms'))}>
            {t('account.legal.terms')}
          </button>
        </div>
      </Section>

      <Section id="email" title={t('account.email.title')} intro={t('account.email.intro')}>
        <Field id="account-new-email" label={t('account.email.newEmail')}>
          <input
            id="account-new-email"
            className="account-input"
            type="email"
            autoComplete="email"
            value={newEmail}
            onChange={(e) => setNewEmail(e.target.value)}
          />
        </Field>
        <Field id="account-email-password" label={t('account.email.currentPassword')}>
          <input
            id="account-email-password"
            className="account-input"
            type="password"
            autoComplete="current-password"
            value={emailPassword}
            onChange={(e) => setEmailPassword(e.target.value)}
          />
        </Field>
        <div className="account-actions">
          <button
            type="button"
            className="button"
            disabled={updatingEmail || sameEmail || emailPassword.length < PASSWORD_MIN}
            onClick={() => void updateEmail()}
          >
            {updatingEmail ? t('account.email.updating') : t('account.email.update')}
          </button>
        </div>
      </Section>

      <NotificationSettingsSection />
      <DiscordSettingsSection />

      <Section id="platforms" title={t('account.platforms.title')} intro={t('account.platforms.intro')}>
        <ConnectedPlatforms zone={user.activityTimezone ?? null} onFailure={(text) => setMessage({ text, ok: false })} onAction={() => setMessage(null)} />
      </Section>

      <Section id="delete" title={t('account.delete.title')} intro={t('account.delete.intro')}>
        <Field id="account-delete-password">
          <input
            id="account-delete-password"
            className="account-input"
            type="password"
            autoComplete="current-password"
            aria-label={t('account.delete.passwordPlaceholder')}
            placeholder={t('account.delete.passwordPlaceholder')}
            value={deletePassword}
            onChange={(e) => setDeletePassword(e.target.value)}
          />
        </Field>
        <div className="account-actions">
          <button
            type="button"
            className="button button--destructive"
            disabled={deleting || deletePassword.length < PASSWORD_MIN}
            onClick={() => void deleteAccount()}
          >
            {deleting ? t('account.delete.deleting') : t('account.delete.delete')}
          </button>
        </div>
      </Section>
    </div>
  );
}

const STORES = [
  { platform: 'steam', nameKey: 'platforms.storeSteam', linkedColor: '#66c0f4' },
  { platform: 'epic', nameKey: 'platforms.storeEpic', linkedColor: '#ffffff' },
] as const;
const UNLINKED_COLOR = '#3f3f46';

/** The account shown for a linked store: the Steam id, else the Epic display name, else the id. */
export function linkedAccountText(status: PlatformStatus, t: (key: 'platforms.accountSteam', p: { id: string }) => string): string {
  const id = payloadText(status.accountId) || payloadText(status.steamId);
  if (status.platform === 'steam') return id ? t('platforms.accountSteam', { id }) : '';
  return payloadText(status.displayName) || id;
}

function ConnectedPlatforms({ zone, onFailure, onAction }: { zone: string | null; onFailure(text: string): void; onAction(): void }) {
  const { t } = useTranslation();
  const dialogs = useConfirmDialog();
  const statuses = usePlatformStatuses();
  const mutations = usePlatformMutations();
  const byPlatform = new Map((statuses.data ?? []).map((s) => [String(s.platform).toLowerCase(), s]));

  const unlink = async (platform: string, name: string) => {
    onAction();
    const sure = await dialogs.confirm({
      message: t('platforms.unlinkPrompt', { platform: name, confirm: t('platforms.unlinkConfirm') }),
      destructive: true,
      confirmLabel: t('platforms.unlink'),
    });
    if (!sure) return;
    const outcome = platform === 'steam' ? await mutations.unlinkSteam() : await mutations.unlinkPlatform(platform);
    // A success needs no words (the row changes); a failure must not pass silently.
    if (!outcome.ok) onFailure(outcome.message);
  };

  return (
    <ul className="platform-rows">
      {STORES.map(({ platform, nameKey, linkedColor }) => {
        const status = byPlatform.get(platform);
        const linked = status?.linked === true;
        const name = t(nameKey);
        const pending = mutations.pending === (platform === 'steam' ? 'unlinkSteam' : 'unlinkPlatform');
        const account = linked && status ? linkedAccountText(status, t) : '';
        const syncedAt = linked ? status?.syncedAt ?? status?.lastSyncedAt : undefined;
        return (
          <li key={platform} className="platform-row" data-platform={platform} data-linked={linked ? 'true' : 'false'}>
            <span className="platform-row__dot" aria-hidden="true" style={{ backgroundColor: linked ? linkedColor : UNLINKED_COLOR }} />
            <div className="platform-row__text">
              <span className="platform-row__name">{name}</span>
              {linked ? (
                <>
                  {account && <span className="platform-row__detail">{account}</span>}
                  {typeof syncedAt === 'string' || typeof syncedAt === 'number' ? (
                    <span className="platform-row__detail">{t('platforms.libraryUpdated', { when: formatUserDateTime(syncedAt, zone) })}</span>
                  ) : null}
                </>
              ) : (
                <span className="platform-row__detail">{t('common.notConnected')}</span>
              )}
            </div>
            {linked && (
              <button type="button" className="button button--outline button--small" disabled={pending} onClick={() => void unlink(platform, name)}>
                {pending ? t('platforms.unlinking') : t('platforms.unlink')}
              </button>
            )}
          </li>
        );
      })}
    </ul>
  );
}

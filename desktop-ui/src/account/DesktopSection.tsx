// Desktop app: start with Windows, and inside the shell the support package and the log files.
import { useContext, useEffect, useState } from 'react';

import { LauncherTabContext } from '../components/launcherContexts';
import { useTrayIconShown } from '../frame/trayIcon';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import { isShellWebview } from '../shell/bridge';
import { logFileSizeText } from './accountRules';
import { Section, SectionButton } from './AccountSection';
import {
  exportSupportPackage,
  loadStartupPreferences,
  openLogsFolder,
  readLogsStatus,
  saveStartupPreferences,
  type LogsStatus,
} from './desktopShell';
import { useMessageAt, useReportedAction } from './SectionMessage';
import './DesktopSection.css';

export interface LogsStatusValue {
  logs: LogsStatus | null;
  refreshLogs(): Promise<void>;
}

/** The shell's logs status (desktop only): read when the page is shown and whenever asked. */
export function useLogsStatus(): LogsStatusValue {
  const shell = isShellWebview();
  const [logs, setLogs] = useState<LogsStatus | null>(null);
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
  return { logs, refreshLogs };
}

function SupportPackage({ logs, refreshLogs }: LogsStatusValue) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('support');
  const [exporting, runExport] = useReportedAction(
    show,
    async () => {
      void refreshLogs();
      const path = await exportSupportPackage();
      return { text: t('account.page.exportSaved', { path }), ok: true };
    },
    () => t('account.page.exportFailed'),
  );
  const exportPackage = async () => {
    await runExport();
    void refreshLogs();
  };
  const openLogs = async () => {
    show(null);
    try {
      await openLogsFolder();
      await refreshLogs();
    } catch {
      show({ text: t('account.page.logsFolderFailed'), ok: false });
    }
  };

  return (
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
      {line}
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
  );
}

export function DesktopSection({ logsStatus }: { logsStatus: LogsStatusValue }) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('desktop');
  const [launchOnStartup, setLaunchOnStartup] = useState(false);
  const [startupLoaded, setStartupLoaded] = useState(false);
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
  const [savingStartup, saveStartup] = useReportedAction(
    show,
    async () => {
      const stored = await saveStartupPreferences(launchOnStartup);
      setLaunchOnStartup(stored.launchOnStartup);
      return { text: t('account.page.desktopSaved'), ok: true };
    },
    // The shell's text is no service message: the page says only that it failed (logged).
    () => t('common.somethingWentWrong'),
  );

  // The tray texts hold wherever a tray icon is (or may be) shown.
  const noTray = useTrayIconShown() === false;
  const intro = noTray ? t('account.desktop.introNoTray') : t('account.desktop.intro');

  return (
    <Section id="desktop" title={t('account.desktop.title')} intro={intro}>
      <label className="account-check">
        <input
          type="checkbox"
          checked={launchOnStartup}
          disabled={!startupLoaded || savingStartup}
          onChange={(e) => setLaunchOnStartup(e.target.checked)}
        />
        <span>{noTray ? t('account.desktop.launchOnStartupNoTray') : t('account.desktop.launchOnStartup')}</span>
      </label>
      <SectionButton label={t('account.desktop.save')} pendingLabel={t('common.saving')} pending={savingStartup} disabled={!startupLoaded} onClick={saveStartup} />
      {line}
      {isShellWebview() && <SupportPackage {...logsStatus} />}
    </Section>
  );
}

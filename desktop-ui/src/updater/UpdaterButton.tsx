import { useCallback, useEffect, useRef, useState } from 'react';

import { PopupToggle } from '../components/PopupToggle';
import { usePopover } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/updater';
import { isShellWebview } from '../shell/bridge';
import { checkForAppUpdate, displayVersion, installAppUpdate, updaterErrorMessage, type KnownUpdate } from './updater';
import './updater.css';

export const PERIODIC_CHECK_MS = 21_600_000;

function CloudIcon({ spinning }: { spinning: boolean }) {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      className={spinning ? 'updater-button__icon updater-button__icon--spinning' : 'updater-button__icon'}
    >
      <path d="M12 13v8l-4-4" />
      <path d="m12 21 4-4" />
      <path d="M4.39 16.11A5 5 0 0 1 7 7a7 7 0 0 1 13 4 4 4 0 0 1-1 7.87" />
    </svg>
  );
}

export function UpdaterButton() {
  const { t } = useTranslation();
  const [mounted, setMounted] = useState(false);
  const [checking, setChecking] = useState(false);
  const [manual, setManual] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [update, setUpdate] = useState<KnownUpdate | null>(null);
  const [open, setOpen] = useState(false);
  const closePopover = useCallback(() => setOpen(false), []);
  const alive = useRef(true);
  const root = useRef<HTMLDivElement>(null);

  // A click elsewhere or Escape closes the popover.
  usePopover(root, open, closePopover, { focus: 'none' });

  // Checks may overlap (timer, visibility, manual): "checking" lasts until the last one ends.
  const running = useRef(0);

  const runCheck = useCallback(async () => {
    running.current += 1;
    setChecking(true);
    setError(null);
    try {
      const u = await checkForAppUpdate();
      if (!alive.current) return;
      setUpdate(u);
      setFailed(false);
    } catch (e) {
      if (!alive.current) return;
      setUpdate(null);
      setFailed(true);
      setError(updaterErrorMessage(e));
    } finally {
      running.current -= 1;
      if (alive.current && running.current === 0) setChecking(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    setMounted(true);
    if (!isShellWebview()) return;
    void runCheck();
    const timer = setInterval(() => void runCheck(), PERIODIC_CHECK_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') void runCheck();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      alive.current = false;
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [runCheck]);

  const manualCheck = async () => {
    setManual(true);
    try {
      await runCheck();
    } finally {
      if (alive.current) setManual(false);
    }
  };

  const install = async () => {
    setInstalling(true);
    setProgress(null);
    setError(null);
    try {
      await installAppUpdate((p) => {
        if (alive.current) setProgress(p);
      });
    } catch (e) {
      if (!alive.current) return;
      setInstalling(false);
      setProgress(null);
      setError(updaterErrorMessage(e));
    }
  };

  if (!mounted || !isShellWebview()) return null;

  const highlighted = update !== null || installing;
  const label = update ? t('updater.triggerUpdateAvailable') : t('updater.triggerLabel');
  let status: string;
  if (update) status = t('updater.versionReady', { version: displayVersion(update.version) });
  else if (checking) status = t('updater.checking');
  else if (failed) status = t('updater.checkFailed');
  else status = t('updater.upToDate');

  return (
    <div className="updater" ref={root}>
      <PopupToggle
        popup="dialog"
        open={open}
        setOpen={setOpen}
        className={`icon-button updater-button${highlighted ? ' updater-button--highlighted' : ''}`}
        aria-label={label}
        title={label}
      >
        <CloudIcon spinning={installing} />
        {update && !installing && <span data-testid="updater-dot" className="updater-button__dot" />}
      </PopupToggle>
      {open && (
        <div role="dialog" aria-label={t('updater.title')} className="header-popover updater-popover">
          <div className="updater-popover__caption">{t('updater.title')}</div>
          <p className="updater-popover__status">{status}</p>
          {update?.body && (
            <div className="updater-popover__notes">
              <div className="updater-popover__notes-title">{t('updater.notes')}</div>
              {/* Release notes are the feed's text: shown as text, never as markup. */}
              <div data-testid="updater-notes" className="updater-popover__notes-body">
                {update.body}
              </div>
            </div>
          )}
          {installing ? (
            <div className="updater-popover__install">
              <p className="updater-popover__line">{t('updater.installing')}</p>
              <div className="updater-popover__progress" aria-hidden="true">
                <span
                  className={`updater-popover__progress-fill${progress === null ? ' updater-popover__progress-fill--unknown' : ''}`}
                  style={progress === null ? undefined : { width: `${progress}%` }}
                />
              </div>
              <p data-testid="updater-progress" className="updater-popover__line updater-popover__line--strong">
                {progress === null ? t('updater.progressUnknown') : `${progress}%`}
              </p>
              <p className="updater-popover__hint">{t('updater.restartHint')}</p>
            </div>
          ) : (
            update && <p className="updater-popover__hint">{t('updater.restartHint')}</p>
          )}
          {error && (
            <p role="alert" className="updater-popover__error">
              {error}
            </p>
          )}
          <div className="updater-popover__actions">
            <button type="button" className="button button--outline button--small" disabled={manual || installing} onClick={() => void manualCheck()}>
              {manual ? t('updater.checking') : t('updater.check')}
            </button>
            <button type="button" className="button button--small" disabled={!update || manual || installing} onClick={() => void install()}>
              {t('updater.install')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

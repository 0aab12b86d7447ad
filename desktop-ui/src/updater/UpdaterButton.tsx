import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import { isShellWebview } from '../shell/bridge';
import { checkForAppUpdate, displayVersion, installAppUpdate, updaterErrorMessage, type KnownUpdate } from './updater';

export const PERIODIC_CHECK_MS = 21_600_000;

const AMBER = '#f59e0b';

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
      style={spinning ? { animation: 'spin 1s linear infinite' } : undefined}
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
  const alive = useRef(true);

  const runCheck = useCallback(async () => {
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
      if (alive.current) setChecking(false);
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

  const button: CSSProperties = {
    position: 'relative',
    width: 32,
    height: 32,
    display: 'inline-flex',
    alignItems: 'center',
    justifyContent: 'center',
    color: highlighted ? AMBER : undefined,
  };

  return (
    <div style={{ position: 'relative', display: 'inline-block' }}>
      <button type="button" aria-label={label} title={label} aria-expanded={open} style={button} onClick={() => setOpen((o) => !o)}>
        <CloudIcon spinning={installing} />
        {update && !installing && (
          <span
            data-testid="updater-dot"
            style={{ position: 'absolute', top: 5, right: 5, width: 6, height: 6, borderRadius: 3, background: AMBER }}
          />
        )}
      </button>
      {open && (
        <div
          role="dialog"
          aria-label={t('updater.title')}
          style={{
            position: 'absolute',
            right: 0,
            top: 36,
            width: 320,
            zIndex: 50,
            padding: 12,
            background: 'var(--popover)',
            border: '1px solid var(--border)',
            borderRadius: 'var(--radius)',
          }}
        >
          <div style={{ fontSize: 12, color: 'var(--muted-foreground)' }}>{t('updater.title')}</div>
          <p>{status}</p>
          {update?.body && (
            <div>
              <div style={{ fontSize: 12 }}>{t('updater.notes')}</div>
              {/* Release notes are the feed's text: shown as text, never as markup. */}
              <div data-testid="updater-notes" style={{ maxHeight: '8rem', overflowY: 'auto', whiteSpace: 'pre-wrap' }}>
                {update.body}
              </div>
            </div>
          )}
          {installing ? (
            <div>
              <p>{t('updater.installing')}</p>
              <p data-testid="updater-progress">{progress === null ? t('updater.progressUnknown') : `${progress}%`}</p>
              <p>{t('updater.restartHint')}</p>
            </div>
          ) : (
            update && <p>{t('updater.restartHint')}</p>
          )}
          {error && (
            <p role="alert" style={{ color: 'var(--destructive)' }}>
              {error}
            </p>
          )}
          <div style={{ display: 'flex', gap: 8 }}>
            <button type="button" disabled={manual || installing} onClick={() => void manualCheck()}>
              {manual ? t('updater.checking') : t('updater.check')}
            </button>
            <button type="button" disabled={!update || manual || installing} onClick={() => void install()}>
              {t('updater.install')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

// The custom title bar of the frameless main window: an empty drag region and three buttons.
import { useEffect, useState } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/shell';
import { isShellWebview, shellInvoke } from '../shell/bridge';
import { listenForQuitRequests } from './appQuit';
import { DRAG_ATTR, installDragRegions } from './dragRegion';
import { useTrayIconShown } from './trayIcon';
import { useMounted } from './useMounted';
import './WindowTitleBar.css';

const windowCommand = (cmd: string) => () => {
  // A failure surfaces as an unhandled rejection, which the crash handler records.
  void shellInvoke(`plugin:window|${cmd}`);
};

export function WindowControls() {
  const { t } = useTranslation();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let cancelled = false;
    const read = () => {
      shellInvoke<boolean>('plugin:window|is_maximized').then(
        (v) => {
          if (!cancelled) setMaximized(v === true);
        },
        () => undefined,
      );
    };
    read();
    window.addEventListener('resize', read);
    return () => {
      cancelled = true;
      window.removeEventListener('resize', read);
    };
  }, []);

  const maxTitle = maximized ? t('shell.restore') : t('shell.maximize');
  // Without a tray icon the shell quits on close (the page is asked first, see appQuit).
  const closeTitle = useTrayIconShown() === false ? t('shell.quitApp') : t('shell.hideToTray');
  return (
    <div className="window-controls" {...{ [DRAG_ATTR]: 'false' }}>
      <button type="button" className="window-button" title={t('shell.minimize')} aria-label={t('shell.minimize')} onClick={windowCommand('minimize')}>
        <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true"><path d="M1 6h10" stroke="currentColor" /></svg>
      </button>
      <button type="button" className="window-button" title={maxTitle} aria-label={maxTitle} onClick={windowCommand('toggle_maximize')} data-maximized={maximized}>
        {maximized ? (
          <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true"><path d="M3.5 1.5h7v7M1.5 3.5h7v7h-7z" fill="none" stroke="currentColor" /></svg>
        ) : (
          <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true"><rect x="1.5" y="1.5" width="9" height="9" fill="none" stroke="currentColor" /></svg>
        )}
      </button>
      <button type="button" className="window-button window-button--close" title={closeTitle} aria-label={closeTitle} onClick={windowCommand('close')}>
        <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true"><path d="M1.5 1.5l9 9M10.5 1.5l-9 9" stroke="currentColor" /></svg>
      </button>
    </div>
  );
}

export function WindowTitleBar() {
  const mounted = useMounted();
  useEffect(() => {
    if (mounted && isShellWebview()) installDragRegions();
  }, [mounted]);
  useEffect(() => (isShellWebview() ? listenForQuitRequests() : undefined), []);
  if (!mounted || !isShellWebview()) return null;
  return (
    <header className="title-bar" {...{ [DRAG_ATTR]: '' }}>
      <div className="title-bar__drag" {...{ [DRAG_ATTR]: '' }} />
      <WindowControls />
    </header>
  );
}

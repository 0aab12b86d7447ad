import { useEffect, useRef } from 'react';

import { Icon } from '../components/Icon';
import { useCompactLauncherShell, useLauncherTab, useRightRailDrawer } from '../components/launcherContexts';
import { useModalDialog } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/shell';
import { SocialRail } from '../social/SocialRail';
import './SocialSheet.css';

/** The social sheet: the rail's content, from the bottom in compact mode, else from the right. */
export function SocialSheet() {
  const { t } = useTranslation();
  const { open, setOpen } = useRightRailDrawer();
  const { activeTab, clientRoute } = useLauncherTab();
  const compact = useCompactLauncherShell();

  // Going somewhere from inside the sheet shows that place, not the sheet over it.
  useEffect(() => setOpen(false), [activeTab, clientRoute, setOpen]);
  const sheet = useRef<HTMLElement>(null);
  useModalDialog(sheet, open, { onEscape: () => setOpen(false) });

  return (
    <div className={`social-sheet-layer${open ? ' social-sheet-layer--open' : ''}`} inert={!open} aria-hidden={open ? undefined : true}>
      <div className="social-sheet__scrim" onClick={() => setOpen(false)} />
      <aside
        ref={sheet}
        id="launcher-social-sheet"
        className={`social-sheet social-sheet--${compact ? 'bottom' : 'right'}`}
        role="dialog"
        aria-modal="true"
        aria-label={t('shell.friendsSessionsPanel')}
      >
        <div className="social-sheet__bar">
          <button type="button" className="icon-button" aria-label={t('common.close')} onClick={() => setOpen(false)}>
            <Icon name="close" />
          </button>
        </div>
        <div className="social-sheet__body">{open && <SocialRail />}</div>
      </aside>
    </div>
  );
}

// Replaces the web view's context menu with one "Refresh" item, except inside text fields.
import { useCallback, useEffect, useRef, useState } from 'react';

import { Icon } from '../components/Icon';
import { usePopover } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/shell';
import { isShellWebview } from '../shell/bridge';
import { useMounted } from './useMounted';
import './ShellContextMenu.css';

export const MENU_MARGIN = 8;
export const MENU_WIDTH = 140;
export const MENU_HEIGHT = 48;

export function contextMenuPosition(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return {
    x: Math.max(MENU_MARGIN, Math.min(x, width - MENU_WIDTH - MENU_MARGIN)),
    y: Math.max(MENU_MARGIN, Math.min(y, height - MENU_HEIGHT - MENU_MARGIN)),
  };
}

function isEditable(target: EventTarget | null): boolean {
  const el = target instanceof Element ? target : null;
  return !!el?.closest('input, textarea, select, [contenteditable="true"]');
}

export function ShellContextMenu() {
  const mounted = useMounted();
  const { t } = useTranslation();
  const [pos, setPos] = useState<{ x: number; y: number } | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const active = mounted && isShellWebview();

  useEffect(() => {
    if (!active) return;
    const onContextMenu = (e: MouseEvent) => {
      if (isEditable(e.target)) return;
      e.preventDefault();
      setPos(contextMenuPosition(e.clientX, e.clientY, window.innerWidth, window.innerHeight));
    };
    document.addEventListener('contextmenu', onContextMenu, true);
    return () => document.removeEventListener('contextmenu', onContextMenu, true);
  }, [active]);

  // Escape, or a press or the focus outside it, closes it; it opens after the press that asked for it.
  const close = useCallback(() => setPos(null), []);
  usePopover(menuRef, pos !== null, close, { focus: 'menu' });

  if (!active || !pos) return null;
  return (
    <div ref={menuRef} role="menu" className="context-menu" style={{ left: pos.x, top: pos.y }}>
      <button
        type="button"
        role="menuitem"
        className="context-menu__item"
        onClick={() => {
          setPos(null);
          window.location.reload();
        }}
      >
        <Icon name="refresh" size={14} />
        {t('shell.refresh')}
      </button>
    </div>
  );
}

// The "Sort & group" button of the All games toolbar and its panel: sort field and direction,
// grouping and the installed-only filter. The panel opens where it fits in the visible part of the
// scrolling area: below the button, else above it, else on the roomier side with a scroll bar.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';

import { PopupToggle } from '../../components/PopupToggle';
import { usePopover } from '../../components/useOverlay';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/library';
import type { Grouping } from '../recentActivity';
import './SortGroupMenu.css';

export type SortField = 'title' | 'playtime' | 'lastLaunchedAt' | 'addedAt' | 'genre';
export type SortDir = 'asc' | 'desc';

const SORT_FIELDS: { value: SortField; key: string }[] = [
  { value: 'title', key: 'library.sort.title' },
  { value: 'playtime', key: 'library.sort.playtime' },
  { value: 'lastLaunchedAt', key: 'library.sort.lastLaunched' },
  { value: 'addedAt', key: 'library.sort.addedAt' },
  { value: 'genre', key: 'library.sort.genre' },
];
const GROUPINGS: Grouping[] = ['none', 'genre', 'source', 'developer'];

/** Between the button and the panel (the style sheet's offset), and kept free at the area's edge. */
const GAP = 6;
const MARGIN = 8;

interface Span {
  top: number;
  bottom: number;
}

export interface PanelPlacement {
  side: 'below' | 'above';
  /** Set when the panel fits on neither side: it scrolls within this height. */
  maxHeight?: number;
}

/** Where a panel of `height` goes beside `button` so that it stays inside `area`. */
export function placeMenuPanel(button: Span, area: Span, height: number): PanelPlacement {
  const below = area.bottom - MARGIN - (button.bottom + GAP);
  const above = button.top - GAP - (area.top + MARGIN);
  if (height <= below) return { side: 'below' };
  if (height <= above) return { side: 'above' };
  return below >= above ? { side: 'below', maxHeight: Math.max(0, below) } : { side: 'above', maxHeight: above };
}

/** The visible part of the nearest area that scrolls or clips `el`, within the window. */
function visibleArea(el: HTMLElement): Span {
  let area = el.parentElement;
  while (area && !/(auto|scroll|hidden)/.test(getComputedStyle(area).overflowY)) area = area.parentElement;
  const r = area?.getBoundingClientRect();
  return { top: Math.max(0, r?.top ?? 0), bottom: Math.min(window.innerHeight, r?.bottom ?? window.innerHeight) };
}

export interface SortGroupChoice {
  sortField: SortField;
  sortDir: SortDir;
  grouping: Grouping;
  installedOnly: boolean;
}

type Setters<T> = { [K in keyof T]: (v: T[K]) => void };

/** `value` is the choice shown; `onChange` has a setter for each of its members. */
export function SortGroupMenu({ value, onChange }: { value: SortGroupChoice; onChange: Setters<SortGroupChoice> }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [placement, setPlacement] = useState<PanelPlacement>({ side: 'below' });
  const anchor = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  // A panel of fields, not a list of items: its selects keep their own arrow keys.
  usePopover(anchor, open, close, { focus: 'first' });

  // Placed before it is painted (and before the popover focuses its first field, which would
  // otherwise scroll a panel that runs past the area into view).
  useLayoutEffect(() => {
    if (!open || !anchor.current || !button.current || !panel.current) return;
    setPlacement(placeMenuPanel(button.current.getBoundingClientRect(), visibleArea(anchor.current), panel.current.scrollHeight));
    return () => setPlacement({ side: 'below' });
  }, [open]);

  const label = t('library.toolbar.sortGroup');
  return (
    <div className="menu-anchor" ref={anchor}>
      <PopupToggle ref={button} popup="dialog" open={open} setOpen={setOpen} className="button button--ghost">
        {label} ▾
      </PopupToggle>
      {open && (
        <div
          ref={panel}
          className={placement.side === 'above' ? 'menu-panel menu-panel--above' : 'menu-panel'}
          style={placement.maxHeight === undefined ? undefined : { maxHeight: placement.maxHeight }}
          role="dialog"
          aria-label={label}
        >
          <label className="field">
            <span>{t('library.toolbar.sortBy')}</span>
            <select className="input" value={value.sortField} onChange={(e) => onChange.sortField(e.target.value as SortField)}>
              {SORT_FIELDS.map((f) => (
                <option key={f.value} value={f.value}>
                  {t(f.key)}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            <span>{t('library.toolbar.direction')}</span>
            <select className="input" value={value.sortDir} onChange={(e) => onChange.sortDir(e.target.value as SortDir)}>
              <option value="asc">{t('library.sort.ascending')}</option>
              <option value="desc">{t('library.sort.descending')}</option>
            </select>
          </label>
          <label className="field">
            <span>{t('library.toolbar.groupBy')}</span>
            <select className="input" value={value.grouping} onChange={(e) => onChange.grouping(e.target.value as Grouping)}>
              {GROUPINGS.map((g) => (
                <option key={g} value={g}>
                  {t(`library.group.${g}`)}
                </option>
              ))}
            </select>
          </label>
          <label className="check">
            <input type="checkbox" checked={value.installedOnly} onChange={(e) => onChange.installedOnly(e.target.checked)} />
            {t('library.toolbar.installedOnly')}
          </label>
        </div>
      )}
    </div>
  );
}

import { useMemo, useRef, useState, type KeyboardEvent } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/calendar';
import '../i18n/texts/onboarding';
import { CALENDAR_WEEKDAY_KEYS, HOURS_OF_DAY, formatWeeklySlotInTimezone, resolveDisplayTimeZone } from '../time/zones';
import { slotKey, togglePlaySlot, type PlaySlot } from './playSlots';
import './onboarding.css';

const LABELLED_HOURS = new Set([0, 6, 12, 18]);
const LAST_DAY = 6;
const LAST_HOUR = 23;

interface Cell {
  day: number;
  hour: number;
}

/** The cell a key moves the focus to; none for a key the grid leaves alone. Edges hold. */
function cellAfterKey({ day, hour }: Cell, key: string, ctrl: boolean): Cell | null {
  switch (key) {
    case 'ArrowLeft':
      return { day, hour: Math.max(0, hour - 1) };
    case 'ArrowRight':
      return { day, hour: Math.min(LAST_HOUR, hour + 1) };
    case 'ArrowUp':
      return { day: Math.max(0, day - 1), hour };
    case 'ArrowDown':
      return { day: Math.min(LAST_DAY, day + 1), hour };
    case 'Home':
      return ctrl ? { day: 0, hour: 0 } : { day, hour: 0 };
    case 'End':
      return ctrl ? { day: LAST_DAY, hour: LAST_HOUR } : { day, hour: LAST_HOUR };
    default:
      return null;
  }
}

export interface PlaySlotPickerProps {
  /** The user's zone for the tooltips (the profile's zone; empty or null means the system's). */
  timeZone: string | null | undefined;
  /** The chosen hours of the UTC week. */
  slots: readonly PlaySlot[];
  /** Called with the new choice, sorted by day and then hour, after each click. */
  onChange: (slots: PlaySlot[]) => void;
  /** The week the tooltips are written for; the current one unless a caller pins it. */
  now?: Date | number;
  disabled?: boolean;
}

/**
 * A 7 × 24 grid of the UTC week; a click, Space or Enter switches an hour on or off. The grid is
 * one Tab stop (the cell last focused); arrow keys, Home and End (with Ctrl: of the whole week)
 * move inside it.
 */
export function PlaySlotPicker({ timeZone, slots, onChange, now, disabled = false }: PlaySlotPickerProps) {
  const { t } = useTranslation();
  const zone = resolveDisplayTimeZone(timeZone ?? null);
  const chosen = useMemo(() => new Set(slots.map((s) => slotKey(s.dayOfWeek, s.hourUtc))), [slots]);
  const [hovered, setHovered] = useState<string | null>(null);
  const [stop, setStop] = useState<Cell>({ day: 0, hour: 0 });
  const grid = useRef<HTMLDivElement>(null);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const { day, hour } = (e.target as HTMLElement).dataset;
    if (day === undefined || hour === undefined) return;
    const next = cellAfterKey({ day: Number(day), hour: Number(hour) }, e.key, e.ctrlKey || e.metaKey);
    if (!next) return;
    e.preventDefault();
    setStop(next);
    grid.current?.querySelector<HTMLElement>(`[data-day="${next.day}"][data-hour="${next.hour}"]`)?.focus();
  };

  return (
    <div className="play-slot-picker">
      <p className="play-slot-picker__intro">{t('onboarding.schedule.pickerIntro')}</p>
      <div ref={grid} className="play-slot-picker__grid" role="grid" aria-label={t('onboarding.schedule.title')} onKeyDown={onKeyDown}>
        <div className="play-slot-picker__row play-slot-picker__row--head" role="row">
          <span className="play-slot-picker__corner" role="columnheader" />
          {HOURS_OF_DAY.map((hour) => (
            <span key={hour} className="play-slot-picker__hour" role="columnheader" aria-hidden={!LABELLED_HOURS.has(hour)}>
              {LABELLED_HOURS.has(hour) ? hour : ''}
            </span>
          ))}
        </div>
        {CALENDAR_WEEKDAY_KEYS.map((dayKey, day) => (
          <div key={dayKey} className="play-slot-picker__row" role="row">
            <span className="play-slot-picker__day" role="rowheader">
              {t(`calendar.weekdays.${dayKey}`)}
            </span>
            {HOURS_OF_DAY.map((hour) => {
              const key = slotKey(day, hour);
              const on = chosen.has(key);
              const label = formatWeeklySlotInTimezone(day, hour, zone, now);
              const classes = ['play-slot-picker__cell'];
              if (on) classes.push('play-slot-picker__cell--on');
              if (hovered === key) classes.push('play-slot-picker__cell--hover');
              return (
                <span key={key} className="play-slot-picker__slot" role="gridcell">
                  <button
                    type="button"
                    className={classes.join(' ')}
                    data-day={day}
                    data-hour={hour}
                    title={label}
                    aria-label={label}
                    aria-pressed={on}
                    tabIndex={stop.day === day && stop.hour === hour ? 0 : -1}
                    disabled={disabled}
                    onFocus={() => setStop({ day, hour })}
                    onMouseEnter={() => setHovered(key)}
                    onMouseLeave={() => setHovered((current) => (current === key ? null : current))}
                    onClick={() => onChange(togglePlaySlot(slots, day, hour))}
                  />
                </span>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}

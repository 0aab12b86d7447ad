import { useMemo, useState } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/calendar';
import '../i18n/texts/onboarding';
import { CALENDAR_WEEKDAY_KEYS, HOURS_OF_DAY, formatWeeklySlotInTimezone, resolveDisplayTimeZone } from '../time/zones';
import { slotKey, togglePlaySlot, type PlaySlot } from './playSlots';
import './onboarding.css';

const LABELLED_HOURS = new Set([0, 6, 12, 18]);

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

/** A 7 × 24 grid of the UTC week; a click switches an hour on or off. */
export function PlaySlotPicker({ timeZone, slots, onChange, now, disabled = false }: PlaySlotPickerProps) {
  const { t } = useTranslation();
  const zone = resolveDisplayTimeZone(timeZone ?? null);
  const chosen = useMemo(() => new Set(slots.map((s) => slotKey(s.dayOfWeek, s.hourUtc))), [slots]);
  const [hovered, setHovered] = useState<string | null>(null);

  return (
    <div className="play-slot-picker">
      <p className="play-slot-picker__intro">{t('onboarding.schedule.pickerIntro')}</p>
      <div className="play-slot-picker__grid" role="grid" aria-label={t('onboarding.schedule.title')}>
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
                <button
                  key={key}
                  type="button"
                  role="gridcell"
                  className={classes.join(' ')}
                  data-day={day}
                  data-hour={hour}
                  title={label}
                  aria-label={label}
                  aria-selected={on}
                  disabled={disabled}
                  onMouseEnter={() => setHovered(key)}
                  onMouseLeave={() => setHovered((current) => (current === key ? null : current))}
                  onClick={() => onChange(togglePlaySlot(slots, day, hour))}
                />
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}

// A calendar and time picker on wall-clock texts in the user's zone.
import { useCallback, useEffect, useId, useRef, useState } from 'react';

import { PopupToggle } from '../components/PopupToggle';
import { usePopover } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/calendar';
import '../i18n/texts/common';
import {
  chooseDay,
  chooseHour,
  chooseMinute,
  formatWallClock,
  initialMonth,
  isDayBeforeMinimum,
  monthTitle,
  monthWeeks,
  parseWallClock,
  roundedMinute,
  shiftMonth,
} from './dateTime';
import { pad2 } from '../time/datePad';
import { CALENDAR_WEEKDAY_KEYS, HOURS_OF_DAY } from '../time/zones';
import { NumberSelect } from './fields';
import './sessionCreate.css';
import './DateTimePicker.css';

const MINUTES = Array.from({ length: 12 }, (_, i) => i * 5);

export interface DateTimePickerProps {
  value: string;
  onChange: (value: string) => void;
  zone: string;
  min?: string | null;
  label?: string;
}

export function DateTimePicker({ value, onChange, zone, min, label }: DateTimePickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(() => initialMonth(value, min, zone));
  const root = useRef<HTMLDivElement>(null);
  const labelId = useId();
  const panelId = useId();
  const current = parseWallClock(value);
  const valueDate = value.slice(0, 10);

  // The month follows the value when it changes.
  useEffect(() => {
    const w = parseWallClock(value);
    if (w) setShown({ year: w.year, month: w.month });
  }, [value]);

  const close = useCallback(() => setOpen(false), []);
  usePopover(root, open, close, { focus: 'none' });

  const text = formatWallClock(value) ?? t('common.select');
  const move = (by: number) => setShown((s) => shiftMonth(s.year, s.month, by));

  return (
    <div className="sc-dtp" ref={root}>
      <span className="sc-label" id={labelId}>
        {label ?? t('calendar.dateAndTime')}
      </span>
      <PopupToggle
        popup="dialog"
        open={open}
        setOpen={setOpen}
        className="sc-dtp-button"
        aria-labelledby={labelId}
        aria-controls={open ? panelId : undefined}
        data-value={value}
      >
        <span className="sc-dtp-icon" aria-hidden="true" />
        <span className="sc-dtp-text">{text}</span>
      </PopupToggle>
      {open && (
        <div className="sc-dtp-panel" id={panelId} role="dialog" aria-labelledby={labelId}>
          <div className="sc-dtp-head">
            <button type="button" className="sc-dtp-nav" aria-label={t('common.previousMonthAria')} onClick={() => move(-1)}>
              {t('common.prevShort')}
            </button>
            <span className="sc-dtp-month" aria-live="polite">
              {monthTitle(shown.year, shown.month)}
            </span>
            <button type="button" className="sc-dtp-nav" aria-label={t('common.nextMonthAria')} onClick={() => move(1)}>
              {t('common.nextShort')}
            </button>
          </div>
          <table className="sc-dtp-grid" role="grid">
            <thead>
              <tr>
                {CALENDAR_WEEKDAY_KEYS.map((k) => (
                  <th key={k} scope="col">
                    {t(`calendar.weekdays.${k}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {monthWeeks(shown.year, shown.month).map((week) => (
                <tr key={week[0]}>
                  {week.map((date) => {
                    const inMonth = Number(date.slice(5, 7)) === shown.month;
                    const chosen = date === valueDate;
                    return (
                      <td key={date}>
                        <button
                          type="button"
                          className={`sc-dtp-day${inMonth ? '' : ' sc-dtp-day-outside'}${chosen ? ' sc-dtp-day-chosen' : ''}`}
                          disabled={isDayBeforeMinimum(date, min)}
                          aria-pressed={chosen}
                          data-date={date}
                          onClick={() => onChange(chooseDay(value, date, min))}
                        >
                          {Number(date.slice(8, 10))}
                        </button>
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
          <div className="sc-dtp-time">
            <span className="sc-label">{t('calendar.time')}</span>
            <NumberSelect
              label={`${t('calendar.time')} (h)`}
              value={current ? current.hour : ''}
              values={HOURS_OF_DAY}
              text={pad2}
              blank={current ? undefined : '--'}
              onChange={(h) => onChange(chooseHour(value, h, min, zone))}
            />
            <span aria-hidden="true">:</span>
            <NumberSelect
              label={`${t('calendar.time')} (min)`}
              value={current ? roundedMinute(current.minute) : ''}
              values={MINUTES}
              text={pad2}
              blank={current ? undefined : '--'}
              onChange={(m) => onChange(chooseMinute(value, m, min, zone))}
            />
            <button type="button" className="sc-button sc-button-primary sc-dtp-done" onClick={() => setOpen(false)}>
              {t('common.done')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

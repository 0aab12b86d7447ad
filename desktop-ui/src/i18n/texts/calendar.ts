import { addTexts } from '../textTable';

export const CALENDAR = addTexts('calendar', {
  dateAndTime: "Date and time",
  time: "Time",
  weekdays: {
    mon: "Mon",
    tue: "Tue",
    wed: "Wed",
    thu: "Thu",
    fri: "Fri",
    sat: "Sat",
    sun: "Sun",
  },
} as const);

import { addTexts } from '../textTable';

export const NOTIFICATIONS = addTexts('notifications', {
  title: "Notifications",
  aria: "Notifications",
  markAllRead: "Mark all read",
  empty: "No notifications yet.",
} as const);

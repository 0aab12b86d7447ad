// The header's bell: the unread count, the popover of the latest notifications, and the watcher
// that turns new ones into Windows toasts.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';

import { api, formatCommonApiError } from '../api';
import { useAuth } from '../auth/AuthState';
import { ErrorLine } from '../components/Field';
import { PopupToggle } from '../components/PopupToggle';
import { usePopover } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/notifications';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import {
  fetchNotificationPreferences,
  fetchNotifications,
  invalidateNotifications,
  notificationTargetPath,
  TOAST_CHECK_LIMIT,
  unreadBadgeText,
} from './api';
import { maybeShowOsNotificationForNewItems, type AppNotification } from './osNotifications';
import { useNotificationsList, useUnreadCount } from './queries';
import { formatUserDateTime } from '../time/zones';
import './notifications.css';

export function NotificationBell() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const client = useQueryClient();
  const count = useUnreadCount();
  const [open, setOpen] = useState(false);
  const closePopover = useCallback(() => setOpen(false), []);
  const root = useRef<HTMLDivElement>(null);
  const seen = useRef(new Set<string>());
  const list = useNotificationsList(open, seen);
  const badge = unreadBadgeText(count);
  const zone = user?.activityTimezone ?? null;

  // A click elsewhere or Escape closes the popover.
  usePopover(root, open, closePopover, { focus: 'none' });

  const openItem = async (n: AppNotification) => {
    setOpen(false);
    if (n.readAt === null) {
      try {
        await api.patch(`/notifications/${encodeURIComponent(n.id)}/read`);
        invalidateNotifications(client);
      } catch {
        // The item stays unread, as the list shows it.
      }
    }
    if (n.actionUrl) shellRouterReplace(pageRouter, notificationTargetPath(n.actionUrl));
  };

  // A "Mark all read" that did not go through leaves the list as it was and says why.
  const [markFailed, setMarkFailed] = useState<string | null>(null);
  const markAll = async () => {
    setMarkFailed(null);
    try {
      await api.post('/notifications/read-all');
      invalidateNotifications(client);
    } catch (e) {
      setMarkFailed(formatCommonApiError(e, t('common.somethingWentWrong')));
    }
  };

  return (
    <div className="notification-bell" ref={root}>
      <PopupToggle popup="dialog" open={open} setOpen={setOpen} className="icon-button notification-bell__button" aria-label={t('notifications.aria')}>
        <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
          <path d="M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9" />
          <path d="M10.3 21a1.94 1.94 0 0 0 3.4 0" />
        </svg>
        {badge && (
          <span className="notification-bell__badge" data-testid="notification-badge">
            {badge}
          </span>
        )}
      </PopupToggle>
      {open && (
        <div role="dialog" aria-label={t('notifications.title')} className="header-popover notification-popover">
          <div className="notification-popover__head">
            <span className="notification-popover__title">{t('notifications.title')}</span>
            {count > 0 && (
              <button type="button" className="notification-popover__mark-all" onClick={() => void markAll()}>
                {t('notifications.markAllRead')}
              </button>
            )}
          </div>
          <ErrorLine className="notification-popover__note notification-popover__error" text={markFailed} />
          {list.isPending ? (
            <p className="notification-popover__note">{t('common.loading')}</p>
          ) : !list.data || list.data.length === 0 ? (
            <p className="notification-popover__note">{t('notifications.empty')}</p>
          ) : (
            <ul className="notification-popover__list">
              {list.data.map((n) => (
                <li key={n.id}>
                  <button
                    type="button"
                    className={`notification-item${n.readAt === null ? ' notification-item--unread' : ''}`}
                    data-unread={n.readAt === null || undefined}
                    onClick={() => void openItem(n)}
                  >
                    {/* The service's texts: shown as text, line breaks kept. */}
                    <span className="notification-item__title">{n.title}</span>
                    <span className="notification-item__body">{n.body}</span>
                    <time className="notification-item__time" dateTime={n.createdAt}>
                      {formatUserDateTime(n.createdAt, zone)}
                    </time>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}

/** Toasts for new notifications whenever the unread count rises above 0 or changes there. */
export function UnreadNotificationsWatcher() {
  const count = useUnreadCount();
  const seen = useRef(new Set<string>());
  useEffect(() => {
    if (count <= 0) return;
    void fetchNotifications(TOAST_CHECK_LIMIT)
      .then((items) => maybeShowOsNotificationForNewItems(items, seen.current, fetchNotificationPreferences))
      .catch(() => {});
  }, [count]);
  return null;
}

import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';

import { api } from '../api';
import { useTranslation } from '../i18n/I18nProvider';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { qk } from '../query/keys';
import {
  fetchNotificationPreferences,
  fetchNotifications,
  fetchUnreadCount,
  notificationTargetPath,
  POPOVER_LIMIT,
  TOAST_CHECK_LIMIT,
  UNREAD_REFRESH_MS,
  unreadBadgeText,
} from './api';
import { maybeShowOsNotificationForNewItems, type AppNotification } from './osNotifications';

function useUnreadCount(): number {
  const { data } = useQuery({
    queryKey: qk.notifications.unreadCount,
    queryFn: fetchUnreadCount,
    refetchInterval: UNREAD_REFRESH_MS,
    refetchIntervalInBackground: false,
  });
  return data ?? 0;
}

function invalidateAll(client: ReturnType<typeof useQueryClient>) {
  void client.invalidateQueries({ queryKey: qk.notifications.unreadCount });
  void client.invalidateQueries({ queryKey: ['notifications', 'list'] });
}

export function NotificationBell() {
  const { t } = useTranslation();
  const client = useQueryClient();
  const count = useUnreadCount();
  const [open, setOpen] = useState(false);
  const seen = useRef(new Set<string>());
  const list = useQuery({
    queryKey: qk.notifications.list(0),
    queryFn: async () => {
      const items = await fetchNotifications(POPOVER_LIMIT);
      void maybeShowOsNotificationForNewItems(items, seen.current, fetchNotificationPreferences).catch(() => {});
      return items;
    },
    enabled: open,
  });
  const badge = unreadBadgeText(count);

  const openItem = async (n: AppNotification) => {
    setOpen(false);
    if (n.readAt === null) {
      try {
        await api.patch(`/notifications/${encodeURIComponent(n.id)}/read`);
      } catch {
        // The item stays unread; the count says so on its next refresh.
      }
      invalidateAll(client);
    }
    if (n.actionUrl) shellRouterReplace(pageRouter, notificationTargetPath(n.actionUrl));
  };

  const markAll = async () => {
    try {
      await api.post('/notifications/read-all');
    } finally {
      invalidateAll(client);
    }
  };

  return (
    <div style={{ position: 'relative', display: 'inline-block' }}>
      <button type="button" className="icon-button" aria-label={t('notifications.aria')} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span aria-hidden="true">🔔</span>
        {badge && <span className="notification-badge">{badge}</span>}
      </button>
      {open && (
        <div role="dialog" aria-label={t('notifications.title')} className="notification-popover" style={{ position: 'absolute', right: 0, width: 360, zIndex: 50 }}>
          <div>
            <strong>{t('notifications.title')}</strong>
            {count > 0 && (
              <button type="button" onClick={() => void markAll().catch(() => {})}>
                {t('notifications.markAllRead')}
              </button>
            )}
          </div>
          {list.isPending ? (
            <p>{t('common.loading')}</p>
          ) : !list.data || list.data.length === 0 ? (
            <p>{t('notifications.empty')}</p>
          ) : (
            <ul>
              {list.data.map((n) => (
                <li key={n.id}>
                  <button type="button" data-unread={n.readAt === null || undefined} onClick={() => void openItem(n)}>
                    {/* The service's texts: shown as text, line breaks kept. */}
                    <span style={{ whiteSpace: 'pre-line', fontWeight: n.readAt === null ? 600 : undefined }}>{n.title}</span>
                    <span style={{ whiteSpace: 'pre-line', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>{n.body}</span>
                    <time dateTime={n.createdAt}>{new Date(n.createdAt).toLocaleString()}</time>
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

// Desktop toasts that mirror new in-app notifications, shown once each.
import { isShellWebview, shellInvoke } from '../shell/bridge';

export interface AppNotification {
  id: string;
  title: string;
  body: string;
  createdAt: string;
  readAt: string | null;
  actionUrl: string | null;
}

export const SEEN_STORAGE_KEY = 'qm_os_notify_seen';
export const SEEN_LIMIT = 200;

function readSeen(): string[] {
  try {
    const v: unknown = JSON.parse(sessionStorage.getItem(SEEN_STORAGE_KEY) ?? '[]');
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function writeSeen(ids: string[]): void {
  try {
    sessionStorage.setItem(SEEN_STORAGE_KEY, JSON.stringify(ids.slice(-SEEN_LIMIT)));
  } catch {
    // A full or unavailable storage only risks a repeated toast after a reload.
  }
}

/** One desktop notification; never prompts for permission, never fails. */
export async function showOsNotification(n: { id: string; title: string; body: string }): Promise<void> {
  if (!isShellWebview()) return;
  try {
    const granted = await shellInvoke<boolean>('plugin:notification|is_permission_granted');
    if (granted !== true) return;
    await shellInvoke('plugin:notification|notify', { options: { title: n.title, body: n.body } });
  } catch {
    // A toast is a courtesy; the bell still shows the notification.
  }
}

export async function requestOsNotificationPermission(): Promise<boolean> {
  if (!isShellWebview()) return false;
  try {
    if ((await shellInvoke<boolean>('plugin:notification|is_permission_granted')) === true) return true;
    return (await shellInvoke<string>('plugin:notification|request_permission')) === 'granted';
  } catch {
    return false;
  }
}

/**
 * Shows a toast for each unread notification not shown before, in this page session or by the
 * caller. The preferences are read afresh so that switching toasts off takes effect at once.
 */
export async function maybeShowOsNotificationForNewItems(
  items: readonly AppNotification[],
  seen: Set<string>,
  fetchPreferences: () => Promise<{ desktopOsEnabled?: boolean }>,
): Promise<void> {
  const prefs = await fetchPreferences();
  if (prefs?.desktopOsEnabled !== true) return;
  for (const item of items) {
    // Re-read and store before each toast: another caller (the realtime event, the popover) may
    // be going through the same items while this one waits for the shell.
    const remembered = readSeen();
    if (item.readAt !== null || remembered.includes(item.id) || seen.has(item.id)) continue;
    remembered.push(item.id);
    writeSeen(remembered);
    seen.add(item.id);
    await showOsNotification(item);
  }
}

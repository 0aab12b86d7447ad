import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { maybeShowOsNotificationForNewItems, requestOsNotificationPermission, SEEN_STORAGE_KEY, type AppNotification } from './osNotifications';

function item(id: string, readAt: string | null = null): AppNotification {
  return { id, title: `T${id}`, body: `B${id}`, createdAt: '2026-12-16T10:00:00Z', readAt, actionUrl: null };
}

const on = async () => ({ desktopOsEnabled: true });
const off = async () => ({ desktopOsEnabled: false });

describe('desktop toasts', () => {
  let bridge: FakeShell;
  const toasts = () => bridge.calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => (c.args?.options as { title: string }).title);
  beforeEach(() => {
    sessionStorage.clear();
    bridge = installFakeShell();
    bridge.answer('plugin:notification|is_permission_granted', () => true);
  });
  afterEach(() => bridge.uninstall());

  it('shows each unread item once across callers, even when they run at once', async () => {
    const items = [item('1'), item('2', '2026-12-16T10:01:00Z'), item('3')];
    // The realtime event and the opened popover each have their own in-memory set.
    await Promise.all([maybeShowOsNotificationForNewItems(items, new Set(), on), maybeShowOsNotificationForNewItems(items, new Set(), on)]);
    await maybeShowOsNotificationForNewItems(items, new Set(), on);
    expect(toasts()).toEqual(['T1', 'T3']);
    expect(JSON.parse(sessionStorage.getItem(SEEN_STORAGE_KEY)!)).toEqual(['1', '3']);
  });

  it('shows nothing with toasts off', async () => {
    await maybeShowOsNotificationForNewItems([item('1')], new Set(), off);
    expect(bridge.calls).toEqual([]);
  });

  it('never prompts when permission is not granted', async () => {
    bridge.answer('plugin:notification|is_permission_granted', () => false);
    await maybeShowOsNotificationForNewItems([item('1')], new Set(), on);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['plugin:notification|is_permission_granted']);
  });

  it('treats an unreadable remembered list as empty and keeps the 200 latest', async () => {
    sessionStorage.setItem(SEEN_STORAGE_KEY, '{not json');
    const many = Array.from({ length: 205 }, (_, i) => item(String(i)));
    await maybeShowOsNotificationForNewItems(many, new Set(), on);
    const kept = JSON.parse(sessionStorage.getItem(SEEN_STORAGE_KEY)!) as string[];
    expect(kept).toHaveLength(200);
    expect(kept[0]).toBe('5');
  });

  it('a failing toast is swallowed and the rest still go out', async () => {
    let n = 0;
    bridge.answer('plugin:notification|notify', () => (n++ === 0 ? Promise.reject('bus gone') : null));
    await maybeShowOsNotificationForNewItems([item('1'), item('2')], new Set(), on);
    expect(toasts()).toEqual(['T1', 'T2']);
  });

  it.each([
    [true, undefined, true, ['plugin:notification|is_permission_granted']],
    [false, 'granted', true, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
    [false, 'denied', false, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
  ])('asking for permission: granted %s, answer %s', async (granted, answer, expected, cmds) => {
    bridge.answer('plugin:notification|is_permission_granted', () => granted);
    bridge.answer('plugin:notification|request_permission', () => answer);
    expect(await requestOsNotificationPermission()).toBe(expected);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(cmds);
  });

  it('asking for permission outside the shell is false', async () => {
    bridge.uninstall();
    expect(await requestOsNotificationPermission()).toBe(false);
  });
});

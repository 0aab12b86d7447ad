// The account page's fields that start from the user record (profile, sharing, time zone and the
// new e-mail address; they all start again from the record whenever it changes), and the changes
// the page sends back to it.
import { useEffect, useState } from 'react';

import { getApiErrorMessage } from '../api';
import type { AuthUser } from '../auth/userCache';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import { useReportedAction, type ShowMessage } from './SectionMessage';

export interface UserDraft {
  displayName: string;
  setDisplayName(value: string): void;
  avatarUrl: string;
  setAvatarUrl(value: string): void;
  share: boolean;
  setShare(value: boolean): void;
  zone: string;
  setZone(value: string): void;
  newEmail: string;
  setNewEmail(value: string): void;
}

export function useUserDraft(user: AuthUser): UserDraft {
  const [displayName, setDisplayName] = useState(user.displayName ?? '');
  const [avatarUrl, setAvatarUrl] = useState(user.avatarUrl ?? '');
  const [share, setShare] = useState(user.shareActivityScheduleWithFriends !== false);
  const [zone, setZone] = useState(user.activityTimezone ?? '');
  const [newEmail, setNewEmail] = useState(user.email ?? '');
  useEffect(() => {
    setDisplayName(user.displayName ?? '');
    setAvatarUrl(user.avatarUrl ?? '');
    setShare(user.shareActivityScheduleWithFriends !== false);
    setZone(user.activityTimezone ?? '');
    setNewEmail(user.email ?? '');
  }, [user.displayName, user.avatarUrl, user.shareActivityScheduleWithFriends, user.activityTimezone, user.email]);
  return { displayName, setDisplayName, avatarUrl, setAvatarUrl, share, setShare, zone, setZone, newEmail, setNewEmail };
}

/**
 * A change to the user record: the request, then the record is read again and `savedText` shown
 * on the page; a failed request shows the service's message.
 */
export function useUserRecordChange<A extends unknown[]>(
  show: ShowMessage,
  refreshUser: () => Promise<void>,
  request: (...args: A) => Promise<void>,
  savedText: string,
): [pending: boolean, start: (...args: A) => Promise<void>] {
  const { t } = useTranslation();
  return useReportedAction(
    show,
    async (...args: A) => {
      await request(...args);
      await refreshUser();
      return { text: savedText, ok: true };
    },
    (e) => getApiErrorMessage(e, t('common.somethingWentWrong')),
  );
}

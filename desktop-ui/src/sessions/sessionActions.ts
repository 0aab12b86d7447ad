// The session actions that ask first or report by toast: leave, remove, copy the invite link.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';

import { WEB_SITE_URL } from '../config/buildSettings';
import { confirmDialog } from '../frame/ConfirmDialog';
import { toast } from '../frame/toast';
import '../i18n/texts/common';
import '../i18n/texts/session';
import { translate as t } from '../i18n/translate';
import { qk } from '../query/keys';
import type { SessionMutations } from '../social/queries';
import { sessionCalls } from '../social/socialApi';
import { sessionInviteLink, type Session } from './sessionsModel';

/** Asks, then leaves; true once the session was left. */
export async function confirmLeave(id: string, mutations: SessionMutations): Promise<boolean> {
  const sure = await confirmDialog({
    message: t('session.actions.leaveConfirm'),
    confirmLabel: t('session.actions.leaveSession'),
    destructive: true,
  });
  return sure && (await mutations.leaveSession(id));
}

/** Asks, then removes the event or its whole series; resolves true once it is gone. */
export function useConfirmRemove() {
  const client = useQueryClient();
  return useCallback(
    async (session: Session, series: boolean): Promise<boolean> => {
      const question = series ? t('session.list.confirmRemoveSeries') : t('session.list.confirmRemoveEvent');
      if (!(await confirmDialog({ message: question, confirmLabel: t('common.confirm'), destructive: true }))) return false;
      try {
        if (series && session.seriesId) await sessionCalls.removeSeries(session.seriesId);
        else await sessionCalls.remove(session.id);
        void client.invalidateQueries({ queryKey: qk.sessions.root });
        return true;
      } catch {
        // The event stays; the button is usable again.
        return false;
      }
    },
    [client],
  );
}

export async function copyInviteLink(sessionId: string): Promise<void> {
  const link = sessionInviteLink(WEB_SITE_URL, sessionId);
  try {
    if (!link || !navigator.clipboard) throw new Error('no link');
    await navigator.clipboard.writeText(link);
    toast(t('session.actions.copyInviteLinkCopied'));
  } catch {
    toast(t('session.actions.copyInviteLinkFailed'), 'error');
  }
}

// The e-mail invitation both the wizard's friends step and the setup banner send.
import { formatCommonApiError } from '../api';
import '../i18n/texts/friends';
import { translate } from '../i18n/translate';
import { qk } from '../query/keys';
import { postFriendEmailInvite } from '../social/socialApi';

export type InviteOutcome = { ok: true; message: string } | { ok: false; message: string };

type Invalidator = { invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown };

/** Sends the invite (no captcha from here) and gives the line to show. */
export async function sendFriendInvite(queryClient: Invalidator, email: string): Promise<InviteOutcome> {
  try {
    const answer = await postFriendEmailInvite(email.trim(), null);
    void queryClient.invalidateQueries({ queryKey: qk.friends.root });
    const message = answer?.kind === 'email_invite_sent' ? translate('friends.inviteEmailSent') : translate('friends.inviteSent');
    return { ok: true, message };
  } catch (error) {
    return { ok: false, message: formatCommonApiError(error, translate('friends.inviteFailed')) };
  }
}

// Delete account: after the password and a question, the account goes, the user is signed out
// and the page goes to sign-in.
import { useState } from 'react';

import { api, getApiErrorMessage } from '../api';
import { useConfirmDialog } from '../frame/ConfirmDialog';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import { resetLauncherWarm } from '../library/warm';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { ConfirmWithPassword, Section } from './AccountSection';
import { useMessageAt } from './SectionMessage';
import './DeleteAccountSection.css';

export function DeleteAccountSection({ logout }: { logout(): Promise<void> }) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('delete');
  const dialogs = useConfirmDialog();
  const [deleting, setDeleting] = useState(false);
  const deleteAccount = async (password: string, clearPassword: () => void) => {
    show(null);
    const sure = await dialogs.confirm({ message: t('account.page.deleteConfirm'), destructive: true, confirmLabel: t('common.confirm') });
    if (!sure) return;
    setDeleting(true);
    try {
      await api.delete('/users/me', { password });
    } catch (e) {
      show({ text: getApiErrorMessage(e, t('common.somethingWentWrong')), ok: false });
      setDeleting(false);
      return;
    }
    clearPassword();
    await logout();
    resetLauncherWarm();
    shellRouterReplace(pageRouter, '/login/');
  };

  return (
    <Section id="delete" title={t('account.delete.title')} intro={t('account.delete.intro')}>
      <ConfirmWithPassword
        id="account-delete-password"
        placeholder={t('account.delete.passwordPlaceholder')}
        button={{ label: t('account.delete.delete'), pendingLabel: t('account.delete.deleting'), pending: deleting, destructive: true }}
        confirm={deleteAccount}
      />
      {line}
    </Section>
  );
}

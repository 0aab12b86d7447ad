// Email: a new address confirmed with the current password.
import { api } from '../api';
import { TextField } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import { ACCOUNT_FIELD, ConfirmWithPassword, Section } from './AccountSection';
import { useMessageAt } from './SectionMessage';
import { useUserRecordChange, type UserDraft } from './userDraft';

export function EmailSection({
  email,
  draft,
  refreshUser,
}: {
  email: string;
  draft: UserDraft;
  refreshUser(): Promise<void>;
}) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('email');
  const sameEmail = draft.newEmail.trim().toLowerCase() === (email ?? '').trim().toLowerCase();
  const [updating, updateEmail] = useUserRecordChange(
    show,
    refreshUser,
    async (password: string, clearPassword: () => void) => {
      await api.patch('/users/me/email', { email: draft.newEmail.trim(), password });
      clearPassword();
    },
    t('account.page.emailUpdated'),
  );

  return (
    <Section id="email" title={t('account.email.title')} intro={t('account.email.intro')}>
      <TextField classes={ACCOUNT_FIELD} id="account-new-email" label={t('account.email.newEmail')} type="email" autoComplete="email" value={draft.newEmail} onChange={draft.setNewEmail} />
      <ConfirmWithPassword
        id="account-email-password"
        label={t('account.email.currentPassword')}
        button={{ label: t('account.email.update'), pendingLabel: t('account.email.updating'), pending: updating, disabled: sameEmail }}
        confirm={updateEmail}
      />
      {line}
    </Section>
  );
}

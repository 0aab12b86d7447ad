// Profile: display name and picture link. Saving also sends the play-time sharing and time zone
// of the section below it.
import { api } from '../api';
import { TextField } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import { DISPLAY_NAME_MAX, DISPLAY_NAME_MIN } from './accountRules';
import { ACCOUNT_FIELD, Section, SectionButton } from './AccountSection';
import { useMessageAt } from './SectionMessage';
import { useUserRecordChange, type UserDraft } from './userDraft';

export function ProfileSection({ draft, refreshUser }: { draft: UserDraft; refreshUser(): Promise<void> }) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('profile');
  const trimmedName = draft.displayName.trim();
  const [saving, save] = useUserRecordChange(
    show,
    refreshUser,
    async () => {
      await api.patch('/users/me', {
        displayName: trimmedName,
        avatarUrl: draft.avatarUrl.trim() || null,
        shareActivityScheduleWithFriends: draft.share,
        activityTimezone: draft.zone.trim() || null,
      });
    },
    t('account.page.profileSaved'),
  );

  return (
    <Section id="profile" title={t('account.profile.title')} intro={t('account.profile.intro')}>
      <TextField
        classes={ACCOUNT_FIELD}
        id="account-display-name"
        label={t('account.profile.displayName')}
        value={draft.displayName}
        onChange={draft.setDisplayName}
        maxLength={DISPLAY_NAME_MAX}
        autoComplete="nickname"
      />
      <TextField
        classes={ACCOUNT_FIELD}
        id="account-avatar-url"
        label={t('account.profile.avatarLabel')}
        hint={t('account.profile.avatarHint')}
        type="url"
        value={draft.avatarUrl}
        onChange={draft.setAvatarUrl}
        placeholder={t('account.profile.avatarPlaceholder')}
      />
      <SectionButton label={t('account.profile.save')} pendingLabel={t('common.saving')} pending={saving} disabled={trimmedName.length < DISPLAY_NAME_MIN} onClick={save} />
      {line}
    </Section>
  );
}

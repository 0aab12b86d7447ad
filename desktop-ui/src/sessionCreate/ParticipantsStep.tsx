// The first step: the friends of the participant picker as toggles, in the picker's order.
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/friends';
import '../i18n/texts/session.create';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import type { Friend } from '../social/friendsModel';
import { ParticipantFriendGrid } from '../social/ParticipantFriendGrid';
import type { CreateMode } from './form';
import { StepCard } from './StepCard';

export function ParticipantsStep({
  mode,
  friends,
  selected,
  onToggle,
  loading,
}: {
  mode: CreateMode;
  friends: Friend[];
  selected: string[];
  onToggle: (id: string) => void;
  /** The first load of the picker: nothing is known yet, so "no friends" would be untrue. */
  loading: boolean;
}) {
  const { t } = useTranslation();
  return (
    <StepCard
      id="sc-step-who"
      title={t('session.create.steps.participantsTitle')}
      hint={t(mode === 'classic' ? 'session.create.participants.classicHint' : 'session.create.participants.shortlistMinFriends')}
    >
      {loading && friends.length === 0 ? (
        <p className="sc-count">{t('common.loading')}</p>
      ) : (
        <ParticipantFriendGrid
          friends={friends}
          selectedIds={selected}
          onToggle={onToggle}
          roomy
          toggleLabel={(name, on) =>
            t(on ? 'session.create.participants.removeAria' : 'session.create.participants.addAria', { name })
          }
          empty={
            <p className="sc-empty">
              {t('friends.noFriendsYet')}{' '}
              <ShellSafeLink href="/friends/" className="sc-link">
                {t('session.create.participants.addByEmail')}
              </ShellSafeLink>
              .
            </p>
          }
        />
      )}
    </StepCard>
  );
}

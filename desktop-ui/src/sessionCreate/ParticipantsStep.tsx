// The first step: the friends of the participant picker as toggles, in the picker's order.
import { useTranslation } from '../i18n/I18nProvider';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import type { Friend } from '../social/friendsModel';
import { ParticipantFriendGrid } from '../social/ParticipantFriendGrid';
import type { CreateMode } from './form';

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
    <section className="sc-card sc-step" aria-labelledby="sc-step-who">
      <h2 className="sc-step-title" id="sc-step-who">
        {t('session.create.steps.participantsTitle')}
      </h2>
      <p className="sc-hint">
        {t(mode === 'classic' ? 'session.create.participants.classicHint' : 'session.create.participants.shortlistMinFriends')}
      </p>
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
    </section>
  );
}

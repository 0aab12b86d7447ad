// The friends of the participant picker as toggles, in the picker's order.
import { useTranslation } from '../i18n/I18nProvider';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { avatarGradient, friendHue, friendInitials, type Friend } from '../social/friendsModel';

export function ParticipantGrid({
  friends,
  selected,
  onToggle,
  loading = false,
}: {
  friends: Friend[];
  selected: string[];
  onToggle: (id: string) => void;
  /** The first load of the picker: nothing is known yet, so "no friends" would be untrue. */
  loading?: boolean;
}) {
  const { t } = useTranslation();
  if (loading && friends.length === 0) return <p className="sc-count">{t('common.loading')}</p>;
  if (friends.length === 0) {
    return (
      <p className="sc-empty">
        {t('friends.noFriendsYet')}{' '}
        <ShellSafeLink href="/friends/" className="sc-link">
          {t('session.create.participants.addByEmail')}
        </ShellSafeLink>
        .
      </p>
    );
  }
  return (
    <ul className="sc-friend-grid">
      {friends.map((f) => {
        const on = selected.includes(f.id);
        const name = f.displayName ?? '';
        return (
          <li key={f.id}>
            <button
              type="button"
              className={`sc-friend${on ? ' sc-friend-on' : ''}`}
              aria-pressed={on}
              aria-label={t(on ? 'session.create.participants.removeAria' : 'session.create.participants.addAria', { name })}
              onClick={() => onToggle(f.id)}
            >
              <span className="sc-avatar" aria-hidden="true" style={{ background: avatarGradient(friendHue(f.id)) }}>
                {friendInitials(name) || '?'}
              </span>
              <span className="sc-friend-name">{name}</span>
              <span className="sc-friend-check" aria-hidden="true" />
            </button>
          </li>
        );
      })}
    </ul>
  );
}

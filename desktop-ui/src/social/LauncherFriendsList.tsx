// The friends list of the social rail and of the friends page: header, pending invites, and the
// friends sorted by name with their initials on a hue of their own.
import { useMemo } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/friends';
import '../i18n/texts/launcher';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { avatarGradient, friendInitials, sortFriendsByName, type FriendRow, type FriendsPayload } from './friendsModel';
import './social.css';
import './LauncherFriendsList.css';

/** A friend's initials on their hue; `blank` stands in for a name without letters. */
export function FriendAvatar({ row, blank = '' }: { row: Pick<FriendRow, 'name' | 'hue'>; blank?: string }) {
  return (
    <span className="friend-avatar" aria-hidden="true" style={{ background: avatarGradient(row.hue) }}>
      {friendInitials(row.name) || blank}
    </span>
  );
}

export function LauncherFriendsList({
  rows,
  pending,
  fill = false,
  card = false,
}: {
  rows: FriendRow[];
  /** The incoming requests; without them the invites block is left out. */
  pending?: FriendsPayload['pendingIncoming'];
  /** The friends page's fixed-height box. */
  fill?: boolean;
  /** A card of its own, as the rail shows it. */
  card?: boolean;
}) {
  const { t } = useTranslation();
  const sorted = useMemo(() => sortFriendsByName(rows), [rows]);
  return (
    <section
      className={`friends-list${fill ? ' friends-list--fill' : ''}${card ? ' social-card' : ''}`}
      aria-label={t('friends.title')}
    >
      <header className="friends-list__header">
        <div>
          <h3>{t('launcher.friendsList.title')}</h3>
          <span className="muted">
            {t(rows.length === 1 ? 'launcher.friendsList.descriptionOne' : 'launcher.friendsList.descriptionMany', { count: rows.length })}
          </span>
        </div>
        <ShellSafeLink href="/friends/" className="friends-list__add">
          {t('launcher.friendsList.addFriendAria')}
        </ShellSafeLink>
      </header>
      {pending && pending.length > 0 && (
        <div className="friends-list__invites">
          <h4>{t('friends.list.invites')}</h4>
          <ul>
            {pending.slice(0, 3).map((r) => (
              <li key={r.id}>{r.sender?.displayName || '-'}</li>
            ))}
          </ul>
          <ShellSafeLink href="/friends/">{t('launcher.friendsList.viewAll')}</ShellSafeLink>
        </div>
      )}
      <ul className="friends-list__rows">
        {sorted.map((row) => (
          <li key={row.id} className="friends-list__row">
            <FriendAvatar row={row} />
            <span className="friends-list__name">{row.name}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

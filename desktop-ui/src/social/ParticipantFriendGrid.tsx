// A grid of friends to pick as participants: each one a toggle with its avatar.
import { useMemo } from 'react';

import { friendHue, type Friend } from './friendsModel';
import { FriendAvatar } from './LauncherFriendsList';
import './social.css';

export function ParticipantFriendGrid({
  friends,
  selectedIds,
  onToggle,
  emptyMessage,
}: {
  friends: Friend[];
  selectedIds: readonly string[];
  onToggle(id: string): void;
  emptyMessage?: string;
}) {
  const rows = useMemo(() => friends.map((f) => ({ ...f, hue: friendHue(f.id) })), [friends]);
  if (rows.length === 0) return emptyMessage ? <p className="muted">{emptyMessage}</p> : null;
  return (
    <ul className="participant-grid">
      {rows.map((f) => {
        const on = selectedIds.includes(f.id);
        return (
          <li key={f.id}>
            <button
              type="button"
              className={`participant-grid__friend${on ? ' participant-grid__friend--on' : ''}`}
              aria-pressed={on}
              onClick={() => onToggle(f.id)}
            >
              <FriendAvatar row={{ name: f.displayName, hue: f.hue }} />
              <span>{f.displayName}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

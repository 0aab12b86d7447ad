// A grid of friends to pick as participants, each one a toggle with its avatar, in the order
// given. The session drawer's invite panel and the session creation page both pick with it.
import type { ReactNode } from 'react';

import { friendHue, type Friend } from './friendsModel';
import { FriendAvatar } from './LauncherFriendsList';
import './ParticipantFriendGrid.css';

export function ParticipantFriendGrid({
  friends,
  selectedIds,
  onToggle,
  empty = null,
  toggleLabel,
  roomy = false,
}: {
  friends: Friend[];
  selectedIds: readonly string[];
  onToggle(id: string): void;
  /** Shown in the grid's place when there is nobody to pick. */
  empty?: ReactNode;
  /** The toggle's accessible name; without it, the friend's name is. */
  toggleLabel?: (name: string, selected: boolean) => string;
  /** A page's larger tiles with a check mark, and "?" for a friend without a name. */
  roomy?: boolean;
}) {
  if (friends.length === 0) return empty;
  return (
    <ul className={`participant-grid${roomy ? ' participant-grid--roomy' : ''}`}>
      {friends.map((f) => {
        const on = selectedIds.includes(f.id);
        // The service may send a friend without a name.
        const name = f.displayName ?? '';
        return (
          <li key={f.id}>
            <button
              type="button"
              className={`participant-grid__friend${on ? ' participant-grid__friend--on' : ''}`}
              aria-pressed={on}
              aria-label={toggleLabel?.(name, on)}
              onClick={() => onToggle(f.id)}
            >
              <FriendAvatar row={{ name, hue: friendHue(f.id) }} blank={roomy ? '?' : ''} />
              <span className="participant-grid__name">{name}</span>
              {roomy && <span className="participant-grid__check" aria-hidden="true" />}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

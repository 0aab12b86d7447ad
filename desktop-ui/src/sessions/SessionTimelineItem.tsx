// One session of the sessions page: tile, title, status, schedule, people, the primary action,
// the actions menu and, on compact shells, the row swipe.
import { useCallback, useRef, useState, type TouchEvent } from 'react';

import { ErrorLine } from '../components/Field';
import { PopupToggle } from '../components/PopupToggle';
import { useCompactLauncherShell } from '../components/launcherContexts';
import { usePopover } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session';
import {
  isSessionPast,
  primaryActionLabel,
  sessionDisplayTitle,
  sessionInitials,
  sessionPrimaryAction,
  sessionScheduleText,
  sessionTimelineStatus,
  type Session,
} from './sessionsModel';
import { clampSwipe, swipeAxis, swipeOutcome, type SwipeAxis } from './swipe';
import '../social/social.css';
import './SessionTimelineItem.css';

export interface SessionTimelineItemProps {
  session: Session;
  viewerId: string;
  zone: string;
  now: number;
  selected: boolean;
  /** A join request of this session is on its way. */
  pending: boolean;
  /** Why the last answer given here did not go through. */
  failure?: string | null;
  onOpen(): void;
  /** Opens the drawer with the name and notes fields. */
  onEdit(): void;
  onJoinInvite(): void;
  onJoinOpen(): void;
  onCopyLink(): void;
  onLeave(): void;
  onRemove(series: boolean): void;
}

function statusTone(session: Session, viewerId: string, now: number): string {
  if (isSessionPast(session, now)) return 'past';
  if (session.creatorId === viewerId) return 'host';
  const mine = session.participants.find((p) => p.userId === viewerId)?.status;
  if (mine === 'INVITED') return 'invited';
  if (mine === 'ACCEPTED') return 'joined';
  if (mine === 'DECLINED') return 'declined';
  return 'neutral';
}

export function SessionTimelineItem(props: SessionTimelineItemProps) {
  const { t } = useTranslation();
  const { session, viewerId, zone, now, selected, pending } = props;
  const compact = useCompactLauncherShell();
  const title = sessionDisplayTitle(session);
  const action = sessionPrimaryAction(session, viewerId, now);
  const past = isSessionPast(session, now);
  const isCreator = session.creatorId === viewerId;
  const mine = session.participants.find((p) => p.userId === viewerId);
  const joinEnabled = action !== 'open_drawer' && !pending;
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLSpanElement>(null);
  const [offset, setOffset] = useState(0);
  const drag = useRef<{ x: number; y: number; axis: SwipeAxis; offset: number } | null>(null);

  const closeMenu = useCallback(() => setMenuOpen(false), []);
  usePopover(menuRef, menuOpen, closeMenu, { focus: 'menu' });

  const primary = () => {
    if (action === 'join_invite') props.onJoinInvite();
    else if (action === 'join_open') props.onJoinOpen();
    else props.onOpen();
  };
  const menuItem = (label: string, run: () => void) => (
    <button
      role="menuitem"
      type="button"
      onClick={() => {
        setMenuOpen(false);
        run();
      }}
    >
      {label}
    </button>
  );

  const touch = compact
    ? {
        onTouchStart: (e: TouchEvent) => {
          const p = e.touches[0];
          drag.current = { x: p.clientX, y: p.clientY, axis: 'undecided', offset: 0 };
        },
        onTouchMove: (e: TouchEvent) => {
          const d = drag.current;
          if (!d) return;
          const p = e.touches[0];
          const dx = p.clientX - d.x;
          if (d.axis === 'undecided') d.axis = swipeAxis(dx, p.clientY - d.y);
          if (d.axis === 'horizontal') {
            d.offset = clampSwipe(dx);
            setOffset(d.offset);
          }
        },
        onTouchEnd: () => {
          const d = drag.current;
          drag.current = null;
          if (d?.axis === 'horizontal') {
            const outcome = swipeOutcome(d.offset, joinEnabled);
            if (outcome === 'open') props.onOpen();
            else if (outcome === 'join') primary();
          }
          setOffset(0);
        },
        onTouchCancel: () => {
          drag.current = null;
          setOffset(0);
        },
      }
    : {};

  const initials = sessionInitials(session);
  return (
    <li
      id={`session-${session.id}`}
      className={`session-item${past ? ' session-item--past' : ''}${selected ? ' session-item--selected' : ''}${offset !== 0 ? ' session-item--dragging' : ''}${menuOpen ? ' session-item--menu-open' : ''}`}
      style={offset !== 0 ? { transform: `translateX(${offset}px)` } : undefined}
      tabIndex={0}
      aria-current={selected || undefined}
      onClick={props.onOpen}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          props.onOpen();
        }
      }}
      {...touch}
    >
      <span className="session-item__tile" aria-hidden="true">
        {Array.from(title)[0]?.toUpperCase()}
      </span>
      <span className="session-item__main">
        <span className="session-item__heading">
          <span className="session-item__title">{title}</span>
          <span className={`session-badge session-badge--${statusTone(session, viewerId, now)}`}>
            {sessionTimelineStatus(session, viewerId, now)}
          </span>
        </span>
        <span className="session-item__when">{sessionScheduleText(session, zone, now)}</span>
        <span className="session-item__people">
          <span className="initials" aria-hidden="true">
            {initials.map((c, i) => (
              <span key={i} className="initials__dot">
                {c}
              </span>
            ))}
          </span>
          {t('session.timeline.withFriends', { count: session.participants.length })}
        </span>
        <ErrorLine className="form-error session-item__error" text={props.failure} />
      </span>
      <span className="session-item__actions" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
        <button
          type="button"
          className={`button button--small${action === 'open_drawer' ? '' : ' button--primary'}`}
          disabled={action !== 'open_drawer' && pending}
          onClick={primary}
        >
          {primaryActionLabel(action, session, viewerId, now)}
        </button>
        <span className="session-menu" ref={menuRef}>
          <PopupToggle popup="menu" open={menuOpen} setOpen={setMenuOpen} className="icon-button" aria-label={t('session.timeline.moreActions')}>
            ⋯
          </PopupToggle>
          {menuOpen && (
            <span role="menu" className="session-menu__list">
              {menuItem(t('session.actions.viewDetails'), props.onOpen)}
              {(isCreator || mine?.status === 'ACCEPTED') && menuItem(t('session.actions.copyInviteLink'), props.onCopyLink)}
              {isCreator && !past && menuItem(t('session.actions.inviteFriends'), props.onOpen)}
              {mine?.status === 'ACCEPTED' && !isCreator && !past && menuItem(t('session.actions.leaveSession'), props.onLeave)}
              {isCreator && !past && (
                <>
                  <hr role="separator" />
                  {menuItem(t('session.list.editNameNotes'), props.onEdit)}
                  {menuItem(t('session.list.removeEvent'), () => props.onRemove(false))}
                  {session.seriesId && menuItem(t('session.list.removeSeries'), () => props.onRemove(true))}
                </>
              )}
            </span>
          )}
        </span>
      </span>
    </li>
  );
}

// The sheet of one session: its facts, the host's name and notes editor, the viewer's answer,
// the invite panel and the actions.
import { useEffect, useRef, useState } from 'react';

import { ErrorLine, Field } from '../components/Field';
import { useCompactLauncherShell } from '../components/launcherContexts';
import { useModalDialog } from '../components/useOverlay';
import { toast } from '../frame/toast';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/session';
import { qk } from '../query/keys';
import { SOCIAL_FIELD, submitWith } from '../social/formParts';
import { ParticipantFriendGrid } from '../social/ParticipantFriendGrid';
import { useFriendsParticipantPicker, useInvalidate, type SessionMutations } from '../social/queries';
import { sessionCalls } from '../social/socialApi';
import { formatUserDateTime } from '../time/zones';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import { confirmLeave, useConfirmRemove } from './sessionActions';
import { ShortlistVotesPanel } from './ShortlistVotesPanel';
import { isSessionPast, sessionDisplayTitle, type Session } from './sessionsModel';
import '../social/social.css';
import './SessionDetailDrawer.css';

export interface SessionDetailDrawerProps {
  session: Session | undefined;
  viewerId: string;
  zone: string;
  now: number;
  mutations: SessionMutations;
  /** Start in the name and notes fields (the row menu's "Edit name and notes"). */
  startEditing?: boolean;
  onCopyLink(): void;
  onClose(): void;
}

export function SessionDetailDrawer(props: SessionDetailDrawerProps) {
  const { t } = useTranslation();
  const { session, viewerId, zone, now, mutations, onCopyLink, onClose } = props;
  const compact = useCompactLauncherShell();
  const confirmRemove = useConfirmRemove();
  const title = session ? sessionDisplayTitle(session) : t('session.detail.title');

  const drawer = useRef<HTMLElement>(null);
  useModalDialog(drawer, true, { onEscape: onClose });

  const frame = (body: React.ReactNode) => (
    <>
      <div className="sheet-backdrop" onClick={onClose} aria-hidden="true" />
      <aside ref={drawer} role="dialog" aria-modal="true" aria-label={title} className={`session-drawer${compact ? ' session-drawer--bottom' : ''}`}>
        <header className="session-drawer__header">
          <div>
            <h2>{title}</h2>
            <p className="muted">{t('session.detail.subtitle')}</p>
          </div>
          <button type="button" className="icon-button" aria-label={t('common.close')} onClick={onClose}>
            ✕
          </button>
        </header>
        {body}
      </aside>
    </>
  );
  if (!session) return frame(null);

  const past = isSessionPast(session, now);
  const isCreator = session.creatorId === viewerId;
  const mine = session.participants.find((p) => p.userId === viewerId);
  const others = session.participants.filter((p) => p.userId !== session.creatorId);
  const pending = mutations.pending === session.id;
  const leave = async () => {
    if (await confirmLeave(session.id, mutations)) onClose();
  };
  const remove = async (series: boolean) => {
    if (await confirmRemove(session, series)) onClose();
  };
  const response =
    mine?.status === 'ACCEPTED'
      ? t('session.participant.accepted')
      : mine?.status === 'DECLINED'
        ? t('session.participant.declined')
        : t('session.participant.pending');

  return frame(
    <div className="session-drawer__body">
      <div className="session-drawer__badges">
        {session.seriesId && <span className="session-badge">{t('session.list.series')}</span>}
        {past && <span className="session-badge session-badge--past">{t('session.list.past')}</span>}
      </div>
      <h3 className="session-drawer__title">{title}</h3>
      {session.title && session.title !== title && <p className="session-drawer__own-title">{session.title}</p>}
      {SHORTLIST_SESSIONS_ENABLED && (session.candidates?.length ?? 0) > 0 && (
        <span className="session-badge">{isCreator ? t('session.list.shortlist') : t('session.list.shortlistVoting')}</span>
      )}
      <p className="session-drawer__when">{formatUserDateTime(session.scheduledAt, zone)}</p>
      <p className="muted">
        {t('session.list.host', { name: session.creator?.displayName || 'Host' })} ·{' '}
        {t('session.list.people', { count: session.participants.length })}
      </p>
      {isCreator ? (
        <SessionEditor key={session.id} session={session} startEditing={props.startEditing ?? false} />
      ) : (
        <HostNotes notes={session.hostNotes} />
      )}
      {SHORTLIST_SESSIONS_ENABLED && (session.candidates?.length ?? 0) > 0 && (
        <ShortlistVotesPanel session={session} viewerId={viewerId} mutations={mutations} />
      )}
      {mine && !isCreator && (
        <p>
          {t('session.list.yourResponse')} <strong>{response}</strong>
        </p>
      )}
      {isCreator && others.length > 0 && (
        <p>
          {t('session.list.acceptedInvites')}{' '}
          <strong>
            {others.filter((p) => p.status === 'ACCEPTED').length}/{others.length}
          </strong>
        </p>
      )}
      {isCreator && !past && <SessionInvitePanel session={session} mutations={mutations} />}
      <div className="session-drawer__actions">
        {(isCreator || mine?.status === 'ACCEPTED') && (
          <button type="button" className="button" onClick={onCopyLink}>
            {t('session.actions.copyInviteLink')}
          </button>
        )}
        {session.joinPolicy === 'OPEN' && !isCreator && !mine && !past && (
          <button type="button" className="button button--primary" disabled={pending} onClick={() => void mutations.joinOpen(session.id)}>
            {pending ? t('session.list.joinOpenPending') : t('session.list.joinOpen')}
          </button>
        )}
        {mine?.status === 'INVITED' && !isCreator && (
          <>
            <button type="button" className="button button--primary" disabled={pending} onClick={() => void mutations.respond(session.id, 'ACCEPTED')}>
              {t('session.list.accept')}
            </button>
            <button type="button" className="button" disabled={pending} onClick={() => void mutations.respond(session.id, 'DECLINED')}>
              {t('session.list.decline')}
            </button>
          </>
        )}
        {mine?.status === 'ACCEPTED' && !isCreator && !past && (
          <button type="button" className="button button--danger" onClick={() => void leave()}>
            {t('session.actions.leaveSession')}
          </button>
        )}
        {isCreator && (
          <button type="button" className="button button--danger" onClick={() => void remove(false)}>
            {t('session.list.removeEvent')}
          </button>
        )}
        {isCreator && session.seriesId && (
          <button type="button" className="button button--danger" onClick={() => void remove(true)}>
            {t('session.list.removeSeries')}
          </button>
        )}
      </div>
      <ErrorLine className="form-error" text={mutations.failure(session.id)} />
    </div>,
  );
}

function HostNotes({ notes }: { notes: string | null | undefined }) {
  const { t } = useTranslation();
  if (!notes?.trim()) return null;
  return (
    <section className="session-notes">
      <h4>{t('session.list.hostNotes')}</h4>
      <p>{notes}</p>
    </section>
  );
}

function SessionEditor({ session, startEditing }: { session: Session; startEditing: boolean }) {
  const { t } = useTranslation();
  const invalidate = useInvalidate();
  const [editing, setEditing] = useState(startEditing);
  const [name, setName] = useState(session.title ?? '');
  const [notes, setNotes] = useState(session.hostNotes ?? '');
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    if (startEditing) setEditing(true);
  }, [startEditing]);
  if (!editing) {
    return (
      <>
        <HostNotes notes={session.hostNotes} />
        <button
          type="button"
          className="link-button"
          onClick={() => {
            setName(session.title ?? '');
            setNotes(session.hostNotes ?? '');
            setEditing(true);
          }}
        >
          {t('session.list.editNameNotes')}
        </button>
      </>
    );
  }
  const save = async () => {
    setSaving(true);
    try {
      await sessionCalls.edit(session.id, { title: name.trim() || null, hostNotes: notes.trim() || null });
      invalidate(qk.sessions.root);
      setEditing(false);
    } catch {
      // The fields keep what was typed; saving can be tried again.
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      className="session-editor"
      onSubmit={submitWith(save)}
    >
      <Field classes={SOCIAL_FIELD} label={t('session.list.sessionName')}>
        <input className="input" value={name} onChange={(e) => setName(e.target.value)} />
      </Field>
      <Field classes={SOCIAL_FIELD} label={t('session.list.notesForParticipants')}>
        <textarea className="input" rows={3} value={notes} onChange={(e) => setNotes(e.target.value)} />
      </Field>
      <div className="session-editor__buttons">
        <button type="submit" className="button button--primary" disabled={saving}>
          {t('session.list.save')}
        </button>
        <button type="button" className="button" onClick={() => setEditing(false)}>
          {t('session.list.cancel')}
        </button>
      </div>
    </form>
  );
}

function SessionInvitePanel({ session, mutations }: { session: Session; mutations: SessionMutations }) {
  const { t } = useTranslation();
  const picker = useFriendsParticipantPicker();
  const [chosen, setChosen] = useState<string[]>([]);
  const [sending, setSending] = useState(false);
  const candidates = (picker.data?.friends ?? []).filter(
    (f) => f.id !== session.creatorId && !session.participants.some((p) => p.userId === f.id),
  );
  const send = async () => {
    const ids = chosen;
    setChosen([]);
    setSending(true);
    const ok = await mutations.inviteParticipants(session.id, ids);
    setSending(false);
    if (ok) toast(t('session.invite.inviteSuccess'));
  };
  return (
    <section className="social-box session-invite">
      <h4>{t('session.invite.panelTitle')}</h4>
      <ParticipantFriendGrid
        friends={candidates}
        selectedIds={chosen}
        onToggle={(id) => setChosen((c) => (c.includes(id) ? c.filter((x) => x !== id) : [...c, id]))}
        empty={<p className="muted">{t('session.invite.noFriendsAvailable')}</p>}
      />
      <button type="button" className="button button--primary" disabled={sending || chosen.length === 0} onClick={() => void send()}>
        {sending ? t('common.loading') : t('session.invite.sendInvites')}
      </button>
    </section>
  );
}

// The shortlist of a session: vote counts, the viewer's vote, and the host's pin of the title.
import { useState } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session';
import { qk } from '../query/keys';
import { useInvalidate, type SessionMutations } from '../social/queries';
import { sessionCalls } from '../social/socialApi';
import type { Session } from './sessionsModel';
import '../social/social.css';
import './ShortlistVotesPanel.css';

/** Vote counts per candidate, 0 where the service sent none. */
export function candidateCounts(session: Session): Map<string, number> {
  const counts = new Map((session.candidates ?? []).map((c) => [c.gameId, 0]));
  for (const tally of session.voteTallies ?? []) if (counts.has(tally.gameId)) counts.set(tally.gameId, tally.count);
  return counts;
}

export function isVoteTie(session: Session): boolean {
  const values = [...candidateCounts(session).values()];
  const top = Math.max(0, ...values);
  return top > 0 && values.filter((v) => v === top).length >= 2;
}

export function ShortlistVotesPanel({ session, viewerId, mutations }: { session: Session; viewerId: string; mutations: SessionMutations }) {
  const { t } = useTranslation();
  const invalidate = useInvalidate();
  const [pinning, setPinning] = useState(false);
  const counts = candidateCounts(session);
  const isCreator = session.creatorId === viewerId;
  const busy = pinning || mutations.pending === session.id;
  const pin = async (gameId: string) => {
    setPinning(true);
    try {
      await sessionCalls.pin(session.id, gameId);
      invalidate(qk.sessions.root);
    } catch {
      // The pin stays as it was; the buttons are usable again.
    } finally {
      setPinning(false);
    }
  };
  return (
    <section className="social-box shortlist-votes">
      <h4>{t('session.list.shortlistAndVotes')}</h4>
      {isVoteTie(session) && <p className="shortlist-votes__tie">{t('session.list.voteTie')}</p>}
      <ul>
        {(session.candidates ?? []).map((c) => {
          const active = c.gameId === session.gameId;
          return (
            <li key={c.id} className="shortlist-votes__row">
              <span>
                {c.game?.title || c.gameId}{' '}
                <span className="muted">
                  {t('session.list.votesCount', { count: counts.get(c.gameId) ?? 0 })}
                  {active && ` ${t('session.list.activeTitle')}`}
                </span>
              </span>
              {isCreator ? (
                <button type="button" className="button button--small" disabled={busy || active} onClick={() => void pin(c.gameId)}>
                  {active ? t('session.card.pinned') : t('session.card.pinTitle')}
                </button>
              ) : (
                <button
                  type="button"
                  className={`button button--small${session.myVoteGameId === c.gameId ? ' button--primary' : ''}`}
                  disabled={busy}
                  onClick={() => void mutations.castVote(session.id, c.gameId)}
                >
                  {session.myVoteGameId === c.gameId ? t('session.card.yourVote') : t('session.card.vote')}
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <p className="muted shortlist-votes__footer">{t('session.list.voteTieFooter')}</p>
    </section>
  );
}

// The sessions page: search, the upcoming and past sessions in pages of 20, and the drawer of the
// session the URL fragment names.
import { useCallback, useEffect, useState } from 'react';

import { getApiErrorMessage, getApiLoadFailureHint } from '../api';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/session';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { useDebounced } from '../components/useDebounced';
import { SEARCH_DEBOUNCE_MS } from '../social/friendsModel';
import { useSessionParticipationMutations, useSessionsTimeline } from '../social/queries';
import { SearchInput } from '../social/SearchInput';
import { showingText } from '../social/showing';
import { resolveDisplayTimeZone } from '../time/zones';
import { SessionDetailDrawer } from './SessionDetailDrawer';
import { confirmLeave, copyInviteLink, useConfirmRemove } from './sessionActions';
import { isSessionPast, sessionIdFromHash, type Session } from './sessionsModel';
import { SessionTimelineItem } from './SessionTimelineItem';
import '../social/social.css';
import './SessionsPage.css';


export interface Viewer {
  id: string;
  activityTimezone?: string | null;
}

function replaceHash(id: string | null): void {
  const url = new URL(window.location.href);
  url.hash = id ? `session-${encodeURIComponent(id)}` : '';
  const text = url.toString();
  window.history.replaceState(window.history.state, '', id ? text : text.replace(/#$/, ''));
}

// "Starts in 5m" and the split into upcoming and past follow the clock while the page stays open.
const CLOCK_TICK_MS = 60_000;

function useMinuteClock(): number {
  const [, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), CLOCK_TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return Date.now();
}

export function SessionsPage({ viewer }: { viewer: Viewer }) {
  const { t } = useTranslation();
  const zone = resolveDisplayTimeZone(viewer.activityTimezone ?? null);
  const [searchText, setSearchText] = useState('');
  const search = useDebounced(searchText.trim(), SEARCH_DEBOUNCE_MS);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [showPast, setShowPast] = useState(false);
  const { query, sessions, total } = useSessionsTimeline(viewer.id, search);

  // The fragment selects a session: on load, when it changes and when the list changes.
  useEffect(() => {
    const apply = () => {
      const id = sessionIdFromHash(window.location.hash);
      if (id) setSelectedId(id);
    };
    apply();
    window.addEventListener('hashchange', apply);
    return () => window.removeEventListener('hashchange', apply);
  }, [sessions]);

  const open = useCallback((id: string, edit = false) => {
    setSelectedId(id);
    setEditingId(edit ? id : null);
    replaceHash(id);
  }, []);
  const close = useCallback(() => {
    setSelectedId(null);
    setEditingId(null);
    replaceHash(null);
  }, []);

  const now = useMinuteClock();
  const upcoming = sessions.filter((s) => !isSessionPast(s, now));
  const past = sessions.filter((s) => isSessionPast(s, now));
  const mutations = useSessionParticipationMutations();
  const confirmRemove = useConfirmRemove();
  const selected = sessions.find((s) => s.id === selectedId);
  const showing = showingText(sessions.length, total);

  let body;
  if (query.isPending) body = <p className="muted">{t('common.loading')}</p>;
  else if (query.isError && sessions.length === 0) {
    const message = getApiErrorMessage(query.error, '');
    body = (
      <p role="alert" className="form-error">
        {t('session.page.loadFailed', { detail: message ? `: ${message}` : '', hint: getApiLoadFailureHint(query.error) })}
      </p>
    );
  } else if (sessions.length === 0 && search === '') {
    body = (
      <div className="empty-state">
        <h2>{t('session.page.emptyTitle')}</h2>
        <p className="muted">{t('session.page.emptyDescription')}</p>
        <ShellSafeLink href="/sessions/new/" className="button button--primary">
          {t('session.page.newSession')}
        </ShellSafeLink>
      </div>
    );
  } else if (sessions.length === 0) {
    body = (
      <div className="empty-state">
        <h2>{t('session.page.searchEmptyTitle')}</h2>
        <p className="muted">{t('session.page.searchEmptyDescription')}</p>
        <button type="button" className="button" onClick={() => setSearchText('')}>
          {t('session.page.clearSearch')}
        </button>
      </div>
    );
  } else {
    const item = (s: Session) => (
      <SessionTimelineItem
        key={s.id}
        session={s}
        viewerId={viewer.id}
        zone={zone}
        now={now}
        selected={s.id === selectedId}
        pending={mutations.pending === s.id}
        failure={mutations.failure(s.id)}
        onOpen={() => open(s.id)}
        onEdit={() => open(s.id, true)}
        onJoinInvite={() => void mutations.respond(s.id, 'ACCEPTED')}
        onJoinOpen={() => void mutations.joinOpen(s.id)}
        onCopyLink={() => void copyInviteLink(s.id)}
        onLeave={() => void confirmLeave(s.id, mutations).then((left) => left && s.id === selectedId && close())}
        onRemove={(series) => void confirmRemove(s, series).then((gone) => gone && close())}
      />
    );
    body = (
      <>
        <ul className="session-list" aria-label={t('session.timeline.upcomingSection')}>
          {upcoming.map(item)}
        </ul>
        {past.length > 0 && (
          <section className="session-past">
            <button type="button" className="session-past__toggle" aria-expanded={showPast} onClick={() => setShowPast((v) => !v)}>
              {t('session.timeline.pastSection', { count: past.length })} <span aria-hidden="true">{showPast ? '−' : '+'}</span>
            </button>
            {showPast && <ul className="session-list">{past.map(item)}</ul>}
          </section>
        )}
        {query.hasNextPage && (
          <button type="button" className="button session-list__more" onClick={() => void query.fetchNextPage()} disabled={query.isFetchingNextPage}>
            {query.isFetchingNextPage ? t('common.loading') : t('common.loadMore')}
          </button>
        )}
      </>
    );
  }

  return (
    <div className="social-page sessions-page" data-page="Sessions">
      <header className="social-page__header social-page__header--row">
        <div>
          <h1>{t('session.page.title')}</h1>
          <p className="muted">{t('session.page.subtitle')}</p>
        </div>
        <span className="social-page__header-actions">
          {SHORTLIST_SESSIONS_ENABLED && (
            <ShellSafeLink href="/sessions/new/shortlist" className="button">
              {t('session.page.withShortlist')}
            </ShellSafeLink>
          )}
          <ShellSafeLink href="/sessions/new/" className="button button--primary">
            {t('session.page.newSession')}
          </ShellSafeLink>
        </span>
      </header>
      <div className="sessions-page__search">
        <SearchInput label={t('common.searchSessions')} value={searchText} onChange={setSearchText} />
        {showing && <span className="muted">{showing}</span>}
      </div>
      {body}
      {selectedId && (
        <SessionDetailDrawer
          session={selected}
          viewerId={viewer.id}
          zone={zone}
          now={now}
          mutations={mutations}
          startEditing={editingId === selectedId}
          onCopyLink={() => void copyInviteLink(selectedId)}
          onClose={close}
        />
      )}
    </div>
  );
}

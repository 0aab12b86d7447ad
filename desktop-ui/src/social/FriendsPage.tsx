// The friends page: find and invite people, answer requests, the friends list and the shared
// play-time heatmap with one friend.
import { useMemo, useState, type ReactNode } from 'react';

import { getApiErrorMessage } from '../api';
import { ErrorLine, Field } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/auth';
import '../i18n/texts/common';
import '../i18n/texts/friends';
import '../i18n/texts/session';
import { qk } from '../query/keys';
import { CaptchaGate, isCaptchaEnabled } from '../signin/captcha';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import { SEARCH_DEBOUNCE_MS, mapFriendsPayloadToLauncherRows, type FriendRow } from './friendsModel';
import { SOCIAL_FIELD, SOCIAL_INLINE_FIELD, submitWith } from './formParts';
import { LauncherFriendsList } from './LauncherFriendsList';
import { SearchInput } from './SearchInput';
import { useAnswerFailure } from './answerFailure';
import { useFriendsList, useInvalidate, useWeeklyActivity } from './queries';
import { showingText } from './showing';
import { friendRequests, postFriendEmailInvite, postFriendRequestByUserId, searchUsersByDisplayName } from './socialApi';
import { useDebounced } from '../components/useDebounced';
import { useDebouncedUserSearch } from './useDebouncedUserSearch';
import './social.css';
import './FriendsPage.css';

export interface FriendsViewer {
  id: string;
  activityTimezone?: string | null;
}

function FriendSearchAndInvite({ setMessage }: { setMessage(text: string | null): void }) {
  const { t } = useTranslation();
  const invalidate = useInvalidate();
  const [text, setText] = useState('');
  const search = useDebouncedUserSearch(text, searchUsersByDisplayName);
  const [sending, setSending] = useState(false);
  const [emailOpen, setEmailOpen] = useState(false);
  const [email, setEmail] = useState('');
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  // Remounting the gate after a send gives a fresh check: a token is good for one request only.
  const [captchaRound, setCaptchaRound] = useState(0);
  const captchaEnabled = isCaptchaEnabled();

  // One invitation at a time; how it went is the page's message line.
  const invite = async (call: () => Promise<unknown>, sentText: string, clear: () => void) => {
    setSending(true);
    try {
      await call();
      invalidate(qk.friends.root);
      setMessage(sentText);
      clear();
    } catch {
      setMessage(t('friends.inviteFailed'));
    } finally {
      setSending(false);
    }
  };

  const send = async (userId: string) => {
    setMessage(null);
    await invite(() => postFriendRequestByUserId(userId), t('friends.inviteSent'), () => setText(''));
  };

  const sendEmail = async () => {
    setMessage(null);
    if (captchaEnabled && !captchaToken) {
      setMessage(t('auth.errors.captchaRequired'));
      return;
    }
    await invite(
      () => postFriendEmailInvite(email.trim(), captchaEnabled ? captchaToken : null),
      t('friends.inviteEmailSent'),
      () => setEmail(''),
    );
    if (captchaEnabled) {
      setCaptchaToken(null);
      setCaptchaRound((n) => n + 1);
    }
  };

  const showResults = text.trim().length >= 2;
  return (
    <section className="social-card friend-search">
      <Field classes={SOCIAL_FIELD} label={t('friends.searchByDisplayName')}>
        <input
          type="search"
          className="input"
          placeholder={t('friends.displayNamePlaceholder')}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </Field>
      {showResults && search.loading && <p className="muted">{t('common.loading')}</p>}
      {showResults && search.results.length > 0 && (
        <ul className="friend-search__results">
          {search.results.map((user) => (
            <li key={user.id} className="friend-search__result">
              <span>{user.displayName}</span>
              <button type="button" className="button button--primary button--small" disabled={sending} onClick={() => void send(user.id)}>
                {t('friends.sendInvitation')}
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="link-button" aria-expanded={emailOpen} onClick={() => setEmailOpen((v) => !v)}>
        {emailOpen ? t('friends.hideEmailInvite') : t('friends.showEmailInvite')}
      </button>
      {emailOpen && (
        <form
          className="social-box friend-search__email"
          onSubmit={submitWith(sendEmail)}
        >
          <Field classes={SOCIAL_FIELD} label={t('friends.friendEmail')}>
            <input
              type="email"
              required
              className="input"
              placeholder={t('friends.emailPlaceholder')}
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </Field>
          {captchaEnabled && <CaptchaGate key={captchaRound} onToken={setCaptchaToken} />}
          <button type="submit" className="button button--primary" disabled={sending}>
            {t('friends.sendEmailInvite')}
          </button>
        </form>
      )}
    </section>
  );
}

function SharedPlaytimePanel({ viewer, friends }: { viewer: FriendsViewer; friends: FriendRow[] }) {
  const { t } = useTranslation();
  const [friendId, setFriendId] = useState('');
  const activity = useWeeklyActivity(qk.telemetry.weeklyActivityFriend(viewer.id, friendId), [viewer.id, friendId], {
    enabled: friendId !== '',
  });
  const friendLayer = activity.data?.layers?.find((l) => l.userId === friendId);
  let body = null;
  if (friendId !== '') {
    if (activity.isPending) body = <p className="muted">{t('friends.playtime.loadingHeatmap')}</p>;
    else if (activity.isError) body = <p role="alert" className="form-error">{t('friends.playtime.heatmapFailed')}</p>;
    else if (friendLayer && !friendLayer.included && friendLayer.reason === 'private')
      body = <p className="muted">{t('friends.playtime.friendPrivate')}</p>;
    else if (activity.data)
      body = <WeeklyActivityHeatmap activity={activity.data} timeZone={viewer.activityTimezone ?? null} viewerId={viewer.id} />;
  }
  return (
    <section className="social-card shared-playtime">
      <h2>{t('friends.playtime.title')}</h2>
      <p className="muted">{t('friends.playtime.intro')}</p>
      {friends.length > 0 && (
        <Field classes={SOCIAL_INLINE_FIELD} label={t('friends.playtime.friendLabel')}>
          <select className="input" value={friendId} onChange={(e) => setFriendId(e.target.value)}>
            <option value="">{t('friends.playtime.selectPlaceholder')}</option>
            {friends.map((f) => (
              <option key={f.id} value={f.id}>
                {f.name}
              </option>
            ))}
          </select>
        </Field>
      )}
      {body}
    </section>
  );
}

export function FriendsPage({ viewer }: { viewer: FriendsViewer }) {
  const { t } = useTranslation();
  const invalidate = useInvalidate();
  const [message, setMessage] = useState<string | null>(null);
  const [listText, setListText] = useState('');
  const search = useDebounced(listText.trim(), SEARCH_DEBOUNCE_MS);
  const list = useFriendsList(search);
  const payload = list.payload;
  const rows = useMemo(() => mapFriendsPayloadToLauncherRows(payload), [payload]);
  const showing = showingText(rows.length, list.total);

  // The request being accepted, declined or cancelled: its buttons wait for the answer, so a
  // second click cannot send the same answer twice.
  const [answering, setAnswering] = useState<string | null>(null);
  // The last answer that did not go through, said in its own row.
  const failed = useAnswerFailure();
  const act = async (id: string, call: () => Promise<unknown>) => {
    setAnswering(id);
    failed.clear();
    try {
      await call();
      invalidate(qk.friends.root);
    } catch (e) {
      // The lists stay as they are; the buttons are usable again.
      failed.note(id, e);
    } finally {
      setAnswering((current) => (current === id ? null : current));
    }
  };
  // One request: the other person's name, its buttons and why its last answer failed.
  const requestRow = (id: string, name: string | null | undefined, buttons: ReactNode) => (
    <li key={id} className="request-list__row">
      <span>{name || t('friends.unknown')}</span>
      <span className="request-list__actions">{buttons}</span>
      <ErrorLine className="form-error request-list__error" text={failed.textFor(id)} />
    </li>
  );
  const answerButton = (id: string, label: string, call: () => Promise<unknown>, primary = false) => (
    <button
      type="button"
      className={`button${primary ? ' button--primary' : ''} button--small`}
      disabled={answering === id}
      onClick={() => void act(id, call)}
    >
      {label}
    </button>
  );

  return (
    <div className="social-page friends-page" data-page="Friends">
      <header className="social-page__header">
        <h1>{t('friends.title')}</h1>
        <p className="muted">{t('friends.intro')}</p>
      </header>
      <FriendSearchAndInvite setMessage={setMessage} />
      {message && (
        <p role="status" className="social-page__message">
          {message}
        </p>
      )}
      {list.loading && <p className="muted">{t('common.loading')}</p>}
      <section className="social-card">
        <h2>{t('friends.incomingInvites')}</h2>
        {list.loading ? null : (payload?.pendingIncoming.length ?? 0) === 0 ? (
          <p className="muted">{t('friends.noPendingInvites')}</p>
        ) : (
          <ul className="request-list">
            {payload!.pendingIncoming.map((r) =>
              requestRow(
                r.id,
                r.sender?.displayName,
                <>
                  {answerButton(r.id, t('session.list.accept'), () => friendRequests.accept(r.id), true)}
                  {answerButton(r.id, t('session.list.decline'), () => friendRequests.reject(r.id))}
                </>,
              ),
            )}
          </ul>
        )}
      </section>
      <section className="social-card">
        <h2>{t('friends.friendsList')}</h2>
        <SearchInput label={t('common.searchFriends')} value={listText} onChange={setListText} />
        {showing && <p className="muted">{showing}</p>}
        {list.error && rows.length === 0 ? (
          // A failed load is not an empty list: say what went wrong rather than "no friends".
          <p role="alert" className="form-error">
            {getApiErrorMessage(list.error, t('common.somethingWentWrong'))}
          </p>
        ) : rows.length === 0 ? (
          // While the first page loads, "Loading…" above says it all.
          !list.loading && <p className="muted">{t('friends.noFriendsYet')}</p>
        ) : (
          <LauncherFriendsList rows={rows} fill />
        )}
        {list.hasMore && (
          <button type="button" className="button" disabled={list.fetchingMore} onClick={list.loadMore}>
            {t('common.loadMore')}
          </button>
        )}
      </section>
      <SharedPlaytimePanel viewer={viewer} friends={rows} />
      <section className="social-card">
        <h2>{t('friends.sentInvites')}</h2>
        <ul className="request-list">
          {payload?.pendingOutgoing.map((r) =>
            requestRow(r.id, r.receiver?.displayName, answerButton(r.id, t('friends.cancelInvite'), () => friendRequests.cancel(r.id))),
          )}
        </ul>
      </section>
    </div>
  );
}

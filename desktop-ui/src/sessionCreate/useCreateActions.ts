// The page's two actions: connecting Discord (with the draft kept for a browser round trip)
// and creating the session, one request at a time, with the texts they leave on the page.
import { useQueryClient } from '@tanstack/react-query';
import { useRef, useState, type Dispatch, type SetStateAction } from 'react';

import { api, getApiErrorMessage } from '../api';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/platforms';
import '../i18n/texts/platforms.oauth';
import '../i18n/texts/session.create';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { connectDiscordSessionInvites } from '../oauth/links';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import { pageStorage, removeDraft, saveDraft } from './draft';
import type { CreateMode, SessionForm } from './form';
import { CREATE_PATHS, type Opening } from './useCreateOpening';
import { buildCreateRequest, channelPostFailureText } from './validation';

interface CreatedSession {
  id: string;
  discordChannelPost?: string | null;
  discordChannelPostError?: string | null;
}

export function useCreateActions({
  mode,
  opening,
  form,
  setForm,
  takeForm,
  zone,
  effectiveParticipants,
  sharedGameIds,
  discordLinked,
  refreshDiscord,
}: {
  mode: CreateMode;
  opening: Opening;
  form: SessionForm;
  setForm: Dispatch<SetStateAction<SessionForm>>;
  /** The form as it is to be sent, with what is still being typed committed. */
  takeForm: (form: SessionForm) => SessionForm;
  zone: string;
  effectiveParticipants: string[];
  sharedGameIds: string[] | null;
  discordLinked: boolean;
  refreshDiscord: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const createPath = CREATE_PATHS[mode];
  const [error, setError] = useState<string | null>(null);
  // Back from Discord (the draft's marker), the link's error, when it came with one, is what happened.
  const [discordMessage, setDiscordMessage] = useState<string | null>(() =>
    opening.linked && !opening.failed ? t('session.create.discord.connectedReady') : null,
  );
  const [connectError, setConnectError] = useState<string | null>(() =>
    opening.failed ? t('session.create.discord.connectFailed') : null,
  );
  const [creating, setCreating] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const inFlight = useRef(false);

  const connect = async () => {
    setError(null);
    setDiscordMessage(null);
    setConnectError(null);
    if (!isShellWebview()) {
      // Without storage the page opens empty after the round trip.
      const storage = pageStorage();
      if (storage) saveDraft(storage, { mode, savedAt: Date.now(), reason: 'discord_oauth', snapshot: form });
    }
    setConnecting(true);
    try {
      const result = await connectDiscordSessionInvites(qc, `${createPath}?discordLinked=1`);
      if (!result.ok) setConnectError(result.message);
      else if (result.navigatedAway) return;
      else if (result.linked) {
        await refreshDiscord();
        setDiscordMessage(t('session.create.discord.connectedReady'));
      } else setConnectError(t('platforms.oauth.discordLinkIncomplete'));
    } catch {
      setConnectError(t('platforms.discordConnectStartFailed'));
    } finally {
      setConnecting(false);
    }
  };

  const submit = async () => {
    if (inFlight.current || connecting) return;
    setError(null);
    const committed = takeForm(form);
    setForm(committed);
    const built = buildCreateRequest(mode, committed, { zone, effectiveParticipants, sharedGameIds, discordLinked });
    if ('error' in built) {
      setError(built.error);
      return;
    }
    inFlight.current = true;
    setCreating(true);
    try {
      const res = await api.post<CreatedSession>('/sessions', built.request);
      // The session exists from here on: nothing below may report a failure to create it.
      const storage = pageStorage();
      if (storage) removeDraft(storage);
      void qc.invalidateQueries({ queryKey: qk.sessions.root });
      if (res.data?.discordChannelPost === 'failed') {
        setError(channelPostFailureText(res.data.discordChannelPostError));
        return;
      }
      const id = res.data?.id;
      shellRouterReplace(pageRouter, id ? `/sessions/#session-${id}` : '/sessions/');
    } catch (e) {
      setError(
        getApiErrorMessage(e, t(mode === 'classic' ? 'session.create.errors.createFailedClassic' : 'session.create.errors.createFailedShortlist')),
      );
    } finally {
      inFlight.current = false;
      setCreating(false);
    }
  };

  return { error, discordMessage, connectError, creating, connecting, connect, submit };
}

export type CreateActions = ReturnType<typeof useCreateActions>;

// How the page opens: empty, or with the draft saved before a Discord round trip; then the
// draft and the URL's markers are tidied away, once.
import { useEffect, useRef, useState } from 'react';

import { pageStorage, readDraft, removeDraft } from './draft';
import { emptyForm, type CreateMode, type SessionForm } from './form';

export const CREATE_PATHS: Record<CreateMode, string> = { classic: '/sessions/new/', shortlist: '/sessions/new/shortlist/' };

export interface Opening {
  form: SessionForm;
  linked: boolean;
  failed: boolean;
  removeDraft: boolean;
  /** A start brought back by the draft, which the first range from the heatmap must not replace. */
  restoredStart: boolean;
}

/** The page's first state: a draft saved before a Discord round trip, when it should come back. */
function readOpening(mode: CreateMode, initialGameId: string, minLocal: string): Opening {
  const params = new URLSearchParams(window.location.search);
  const linked = params.get('discordLinked') === '1';
  const failed = params.has('discordError');
  const storage = pageStorage();
  const draft = storage ? readDraft(storage, mode, linked) : { snapshot: null, remove: false };
  const form = { ...emptyForm(mode === 'classic' ? initialGameId : ''), ...(draft.snapshot ?? {}) };
  const restoredStart = !!draft.snapshot?.scheduledAt;
  // A start restored from the draft may have passed meanwhile; no start is earlier than the page.
  if (restoredStart && form.scheduledAt < minLocal) form.scheduledAt = minLocal;
  return { form, linked, failed, removeDraft: draft.remove, restoredStart };
}

export function useCreateOpening(
  mode: CreateMode,
  initialGameId: string,
  minLocal: string,
  refreshDiscord: () => Promise<unknown>,
): Opening {
  const [opening] = useState(() => readOpening(mode, initialGameId, minLocal));
  const createPath = CREATE_PATHS[mode];
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const storage = pageStorage();
    if (opening.removeDraft && storage) removeDraft(storage);
    if (opening.linked) void refreshDiscord();
    if (opening.linked || opening.failed) window.history.replaceState(window.history.state, '', createPath);
  }, [opening, createPath, refreshDiscord]);
  return opening;
}

// The last answer to a friend request or a session that did not go through, kept by the id it was
// for, so that the row or drawer where it was given can say why.
import { useCallback, useMemo, useState } from 'react';

import { formatCommonApiError } from '../api';
import '../i18n/texts/common';
import { translate } from '../i18n/translate';

export interface AnswerFailure {
  /** Why the last answer for `id` failed, or null. */
  textFor(id: string): string | null;
  /** Keeps the failure of an answer for `id`, in the words the API layer has for it. */
  note(id: string, error: unknown): void;
  clear(): void;
}

export function useAnswerFailure(): AnswerFailure {
  const [failed, setFailed] = useState<{ id: string; text: string } | null>(null);
  const note = useCallback((id: string, error: unknown) => setFailed({ id, text: formatCommonApiError(error, translate('common.somethingWentWrong')) }), []);
  const clear = useCallback(() => setFailed(null), []);
  return useMemo(() => ({ textFor: (id: string) => (failed?.id === id ? failed.text : null), note, clear }), [failed, note, clear]);
}

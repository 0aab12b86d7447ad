// A change that a dialog sends to the service, with the text of its failure for the dialog to show.
import { useState } from 'react';

import { getApiErrorMessage } from '../../api';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/gameDetail';

/**
 * Runs one change at a time: `run` answers whether it went through, and a failure leaves the
 * service's message (or the text of `failureKey`) in `error` until the next run.
 */
export function useServiceChange() {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async (request: () => Promise<unknown>, failureKey = 'gameDetail.saveFailed'): Promise<boolean> => {
    setError(null);
    setBusy(true);
    try {
      await request();
      return true;
    } catch (e) {
      setError(getApiErrorMessage(e, t(failureKey)));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { error, busy, run };
}

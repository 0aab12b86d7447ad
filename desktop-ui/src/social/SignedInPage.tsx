// Hands a social page body the signed-in user; the frame shows sign-in state otherwise.
import type { ReactNode } from 'react';

import { useAuth } from '../auth/AuthState';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';

export interface PageViewer {
  id: string;
  activityTimezone?: string | null;
}

export function SignedInPage({ render }: { render: (viewer: PageViewer) => ReactNode }) {
  const { t } = useTranslation();
  const { user, loading } = useAuth();
  if (!user) return loading ? <p className="muted">{t('common.loading')}</p> : null;
  const zone = (user as { activityTimezone?: string | null }).activityTimezone ?? null;
  return <>{render({ id: user.id, activityTimezone: zone })}</>;
}

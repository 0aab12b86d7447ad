// Hands a social page body the signed-in user; the frame shows sign-in state otherwise.
import type { ReactNode } from 'react';

import { useAuth } from '../auth/AuthProvider';

export interface PageViewer {
  id: string;
  activityTimezone?: string | null;
}

export function SignedInPage({ render }: { render: (viewer: PageViewer) => ReactNode }) {
  const { user, loading } = useAuth();
  if (!user) return loading ? <p>Loading…</p> : null;
  const zone = (user as { activityTimezone?: string | null }).activityTimezone ?? null;
  return <>{render({ id: user.id, activityTimezone: zone })}</>;
}

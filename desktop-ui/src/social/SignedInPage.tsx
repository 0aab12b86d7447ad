// Mounts a social page body for the signed-in user, with the toasts these pages use.
import type { ReactNode } from 'react';

import { AuthProvider, useAuth } from '../auth/AuthState';
import type { AuthUser } from '../auth/userCache';
import { ToastProvider } from './toast';

function WithUser({ render }: { render: (user: AuthUser) => ReactNode }) {
  const { user, loading } = useAuth();
  if (!user) return loading ? <p>Loading…</p> : null;
  return <>{render(user)}</>;
}

export function SignedInPage({ render }: { render: (user: AuthUser) => ReactNode }) {
  return (
    <AuthProvider>
      <ToastProvider>
        <WithUser render={render} />
      </ToastProvider>
    </AuthProvider>
  );
}

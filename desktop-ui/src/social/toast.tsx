// Adapts the frame's toasts to the title/variant form these screens use.
import { useCallback, type ReactNode } from 'react';

import { toast, Toaster } from '../frame/toast';

type Show = (toast: { title: string; variant?: 'default' | 'destructive' }) => void;

/** For tests that render a screen without the page frame. */
export function ToastProvider({ children }: { children: ReactNode }) {
  return (
    <>
      {children}
      <Toaster />
    </>
  );
}

export function useToast(): Show {
  return useCallback<Show>(({ title, variant }) => toast(title, variant === 'destructive' ? 'error' : 'info'), []);
}

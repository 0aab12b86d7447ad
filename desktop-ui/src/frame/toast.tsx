// Toasts: one visible at a time per host; the newest replaces the one shown.
import { useEffect, useState } from 'react';

import './toast.css';

export interface ToastMessage {
  id: number;
  text: string;
  kind: 'info' | 'success' | 'error';
}

type Listener = (t: ToastMessage | null) => void;
const listeners = new Set<Listener>();
let nextId = 1;
export const TOAST_DURATION_MS = 4000;

export function toast(text: string, kind: ToastMessage['kind'] = 'info'): void {
  const m = { id: nextId++, text, kind };
  listeners.forEach((l) => l(m));
}

export function Toaster({ theme }: { theme?: 'dark' }) {
  const [current, setCurrent] = useState<ToastMessage | null>(null);
  useEffect(() => {
    listeners.add(setCurrent);
    return () => {
      listeners.delete(setCurrent);
    };
  }, []);
  useEffect(() => {
    if (!current) return;
    const timer = window.setTimeout(() => setCurrent(null), TOAST_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [current]);
  return (
    <div className="toast-host" data-theme={theme} aria-live="polite">
      {current && theme !== 'dark' && (
        <div className={`toast toast--${current.kind}`} role="status">
          {current.text}
        </div>
      )}
    </div>
  );
}

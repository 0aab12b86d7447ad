import { useEffect } from 'react';

/** While the component is shown, Escape anywhere in the window calls `close` (dialogs, drawers). */
export function useCloseOnEscape(close: () => void): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);
}

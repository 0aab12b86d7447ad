// The frame of the library's dialogs: a backdrop that closes on a click beside the dialog, the
// close button, and Escape, which closes it too while it is shown. It holds the focus while open.
import { useRef, type ReactNode } from 'react';

import { useModalDialog } from '../../components/useOverlay';

import './libraryScreens.css';
import './LibraryDialog.css';

export function LibraryDialog({
  className,
  labelledBy,
  testId,
  backdropTestId,
  closeLabel,
  onClose,
  children,
}: {
  className: string;
  labelledBy: string;
  testId: string;
  backdropTestId?: string;
  closeLabel: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const dialog = useRef<HTMLDivElement>(null);
  useModalDialog(dialog, true, { onEscape: onClose });

  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()} data-testid={backdropTestId}>
      <div ref={dialog} className={`modal ${className}`} role="dialog" aria-modal="true" aria-labelledby={labelledBy} data-testid={testId}>
        <button type="button" className="icon-button modal__close" aria-label={closeLabel} onClick={onClose}>
          ×
        </button>
        {children}
      </div>
    </div>
  );
}

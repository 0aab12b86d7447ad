// Confirm and alert dialogs, queued and shown one at a time.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { useModalDialog } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import './ConfirmDialog.css';

export type DialogOptions =
  | string
  | { message: string; title?: string; confirmLabel?: string; cancelLabel?: string; okLabel?: string; destructive?: boolean };

interface Request {
  id: number;
  kind: 'confirm' | 'alert';
  options: Exclude<DialogOptions, string>;
  resolve: (value: boolean) => void;
}

interface DialogApi {
  confirm(options: DialogOptions): Promise<boolean>;
  alert(options: DialogOptions): Promise<void>;
}

const DialogContext = createContext<DialogApi | null>(null);
let globalApi: DialogApi | null = null;

const asObject = (o: DialogOptions) => (typeof o === 'string' ? { message: o } : o);

export function confirmDialog(options: DialogOptions): Promise<boolean> {
  if (globalApi) return globalApi.confirm(options);
  return Promise.resolve(window.confirm(asObject(options).message));
}

export function alertDialog(options: DialogOptions): Promise<void> {
  if (globalApi) return globalApi.alert(options);
  window.alert(asObject(options).message);
  return Promise.resolve();
}

export function useConfirmDialog(): DialogApi {
  const ctx = useContext(DialogContext);
  return ctx ?? { confirm: confirmDialog, alert: alertDialog };
}

export function ConfirmDialogProvider({ children }: { children: ReactNode }) {
  const [queue, setQueue] = useState<Request[]>([]);

  const nextId = useRef(0);
  const enqueue = useCallback(
    (kind: Request['kind'], options: DialogOptions) =>
      new Promise<boolean>((resolve) => {
        const id = ++nextId.current;
        setQueue((q) => [...q, { id, kind, options: asObject(options), resolve }]);
      }),
    [],
  );
  const api = useMemo<DialogApi>(
    () => ({
      confirm: (o) => enqueue('confirm', o),
      alert: (o) => enqueue('alert', o).then(() => undefined),
    }),
    [enqueue],
  );

  useEffect(() => {
    globalApi = api;
    return () => {
      if (globalApi === api) globalApi = null;
    };
  }, [api]);

  const current = queue[0];
  const finish = useCallback((value: boolean) => {
    setQueue((q) => {
      q[0]?.resolve(value);
      return q.slice(1);
    });
  }, []);

  return (
    <DialogContext.Provider value={api}>
      {children}
      {current && <QueuedDialog key={current.id} request={current} finish={finish} />}
    </DialogContext.Provider>
  );
}

/** One request on screen: a dialog of its own, which takes the focus and gives it back when answered. */
function QueuedDialog({ request, finish }: { request: Request; finish: (value: boolean) => void }) {
  const { t } = useTranslation();
  const dialogRef = useRef<HTMLDivElement>(null);
  useModalDialog(dialogRef, true, { onEscape: () => finish(false) });
  const o = request.options;
  return (
    <div className="dialog-overlay">
      <div ref={dialogRef} role={request.kind === 'confirm' ? 'alertdialog' : 'dialog'} aria-modal="true" aria-labelledby="qm-dialog-title" className="dialog">
        <h2 id="qm-dialog-title" className="dialog__title">{o.title ?? o.message}</h2>
        {o.title && <p className="dialog__message">{o.message}</p>}
        <div className="dialog__actions">
          {request.kind === 'confirm' ? (
            <>
              {/* A destructive question starts on Cancel, so Enter alone changes nothing. */}
              <button type="button" data-autofocus={o.destructive || undefined} className="button button--outline" onClick={() => finish(false)}>
                {o.cancelLabel ?? t('common.cancel')}
              </button>
              <button type="button" data-autofocus={!o.destructive || undefined} className={o.destructive ? 'button button--destructive' : 'button'} onClick={() => finish(true)}>
                {o.confirmLabel ?? t('common.confirm')}
              </button>
            </>
          ) : (
            <button type="button" data-autofocus className="button" onClick={() => finish(true)}>
              {o.okLabel ?? t('common.ok')}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

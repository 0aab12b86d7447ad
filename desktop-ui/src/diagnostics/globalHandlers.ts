// Window-wide handlers that turn uncaught errors and rejections into FATAL records.
import { createLogger } from './logger';
import { errorMessage } from './invoke';

const log = createLogger('ui.crash');
export const ROUTER_ERROR_CODE = 'QM-UI-ROUTER-001';

let installed = false;

export function installWebviewGlobalErrorHandlers(): void {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  window.addEventListener('error', (e: ErrorEvent) => {
    log.fatal(
      'uncaught_error',
      { message: e.message, filename: e.filename, lineno: e.lineno, colno: e.colno },
      e.error,
      ROUTER_ERROR_CODE,
    );
  });
  window.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
    log.fatal('unhandled_rejection', { reason: errorMessage(e.reason) }, e.reason, ROUTER_ERROR_CODE);
  });
}

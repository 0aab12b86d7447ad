// Runs once per page load, before any component logs, so the page's first records reach the shell.
import type { QueryClient } from '@tanstack/react-query';

import { installWebviewGlobalErrorHandlers } from '../diagnostics/globalHandlers';
import { configureDiagnostics, createLogger } from '../diagnostics/logger';
import { pageSink } from '../diagnostics/sink';

let started = false;
const cacheLog = createLogger('ui.cache');

export function watchQueryErrors(client: QueryClient): () => void {
  return client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'error') return;
    const query = event.query;
    cacheLog.error(
      'query_error',
      { queryKey: JSON.stringify(query.queryKey).slice(0, 200) },
      query.state.error,
      'QM-UI-CACHE-001',
    );
  });
}

export function runPageStartup(client: QueryClient): void {
  if (started) return;
  started = true;
  installWebviewGlobalErrorHandlers();
  configureDiagnostics({ sink: pageSink(), minLevel: 'INFO' });
  watchQueryErrors(client);
}

import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it } from 'vitest';

import { configureDiagnostics, resetDiagnosticsForTest, type DiagLogRecord } from '../diagnostics/logger';
import { watchQueryErrors } from './startup';

let sent: DiagLogRecord[] = [];

beforeEach(() => {
  sent = [];
  resetDiagnosticsForTest();
  configureDiagnostics({ sink: (r) => void sent.push(r) });
});

describe('query error watch', () => {
  it('records each failed query with its key cut to 200 characters, until the watch ends', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const stop = watchQueryErrors(client);
    const longKey = ['games', 'library', 'x'.repeat(300)];
    const err = new Error('HTTP 500');
    await client.fetchQuery({ queryKey: longKey, queryFn: () => Promise.reject(err) }).catch(() => undefined);
    await client.fetchQuery({ queryKey: ['fine'], queryFn: () => Promise.resolve(1) });
    stop();
    await client.fetchQuery({ queryKey: ['after'], queryFn: () => Promise.reject(err) }).catch(() => undefined);

    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ level: 'ERROR', module: 'ui.cache', event: 'query_error', errorCode: 'QM-UI-CACHE-001', stack: err.stack });
    expect(sent[0].context?.queryKey).toBe(JSON.stringify(longKey).slice(0, 200));
  });
});

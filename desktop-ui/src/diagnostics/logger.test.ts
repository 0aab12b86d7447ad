import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { configureDiagnostics, createLogger, resetDiagnosticsForTest, type DiagLogRecord } from './logger';
import { withLoggedInvoke } from './invoke';

let now = 0;
let sent: DiagLogRecord[] = [];

beforeEach(() => {
  now = 1_000_000;
  sent = [];
  resetDiagnosticsForTest(() => now);
  configureDiagnostics({ sink: (r) => void sent.push(r) });
});

afterEach(() => vi.restoreAllMocks());

const log = createLogger('ui.test');

describe('level filter', () => {
  it('drops TRACE and DEBUG at the default minimum and passes the rest', () => {
    log.trace('t');
    log.debug('d');
    log.info('i');
    log.warn('w');
    log.error('e');
    log.fatal('f');
    expect(sent.map((r) => r.level)).toEqual(['INFO', 'WARN', 'ERROR', 'FATAL']);
  });

  it('honours a lower minimum level', () => {
    configureDiagnostics({ sink: (r) => void sent.push(r), minLevel: 'TRACE' });
    log.trace('t');
    expect(sent).toHaveLength(1);
  });

  it('discards records before the first configuration', () => {
    resetDiagnosticsForTest(() => now);
    expect(() => log.fatal('lost')).not.toThrow();
  });
});

describe('throttle', () => {
  it('passes five WARN records per key and minute, then a new window after 60 s', () => {
    for (let i = 0; i < 6; i++) log.warn('flood');
    expect(sent).toHaveLength(5);
    now += 60_000; // exactly 60 s: still the same window
    log.warn('flood');
    expect(sent).toHaveLength(5);
    now += 1_000; // 61 s after the first
    log.warn('flood');
    expect(sent).toHaveLength(6);
  });

  it('counts each module, event and code as its own key', () => {
    for (let i = 0; i < 6; i++) {
      log.warn('same');
      log.warn('same', undefined, 'QM-UI-IPC-001');
      createLogger('ui.other').warn('same');
    }
    expect(sent).toHaveLength(15);
  });

  it('shares one key between WARN and ERROR records of the same event and code', () => {
    for (let i = 0; i < 3; i++) {
      log.warn('mixed', undefined, 'QM-UI-IPC-001');
      log.error('mixed', undefined, undefined, 'QM-UI-IPC-001');
    }
    expect(sent.map((r) => r.level)).toEqual(['WARN', 'ERROR', 'WARN', 'ERROR', 'WARN']);
  });

  it('never throttles INFO and FATAL', () => {
    for (let i = 0; i < 10; i++) {
      log.fatal('boom');
      log.info('note');
    }
    expect(sent).toHaveLength(20);
  });
});

describe('record assembly', () => {
  it('redacts and shortens the context and leaves out an empty one', () => {
    log.info('a', { email: 'x@y.example', exePath: 'C:\\a\\b\\c\\d.exe', n: 1 });
    log.info('b', {});
    expect(sent[0]).toEqual({
      level: 'INFO',
      module: 'ui.test',
      event: 'a',
      context: { email: '[REDACTED]', exePath: '…/b/c/d.exe', n: 1 },
    });
    expect(sent[1]).toEqual({ level: 'INFO', module: 'ui.test', event: 'b' });
  });

  it('adds the stack for ERROR and FATAL only', () => {
    const e = new Error('bad');
    log.error('err', undefined, e, 'QM-UI-X-001');
    log.fatal('text', undefined, 'plain text stack');
    log.fatal('obj', undefined, { not: 'an error' });
    expect(sent[0]).toMatchObject({ errorCode: 'QM-UI-X-001', stack: e.stack });
    expect(sent[1].stack).toBe('plain text stack');
    expect(sent[2]).not.toHaveProperty('stack');
  });

  it('swallows a throwing sink and a rejecting sink', async () => {
    configureDiagnostics({ sink: () => { throw new Error('sink'); } });
    expect(() => log.info('x')).not.toThrow();
    configureDiagnostics({ sink: () => Promise.reject(new Error('later')) });
    log.info('y');
    await new Promise((r) => setTimeout(r, 0)); // an unhandled rejection would fail the run
  });
});

describe('withLoggedInvoke', () => {
  const timed = (ms: number, outcome: () => Promise<unknown>) => {
    let t = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => t);
    return () => {
      t = ms;
      return outcome();
    };
  };

  it.each([
    [500, ['invoke_slow']],
    [499, []],
  ])('a call of %i ms sends %j', async (ms, events) => {
    const value = await withLoggedInvoke(timed(ms, () => Promise.resolve(42)), 'cmd_x');
    expect(value).toBe(42);
    expect(sent.map((r) => r.event)).toEqual(events);
    if (events.length) expect(sent[0]).toMatchObject({ level: 'WARN', errorCode: 'QM-UI-IPC-001', context: { cmd: 'cmd_x', durationMs: 500 } });
  });

  it('logs a text rejection redacted and passes the same text on', async () => {
    const call = timed(12, () => Promise.reject('token refresh_token=abc failed'));
    await expect(withLoggedInvoke(call, 'auth_x')).rejects.toBe('token refresh_token=abc failed');
    expect(sent).toEqual([
      {
        level: 'ERROR',
        module: 'ui.ipc',
        event: 'invoke_failed',
        errorCode: 'QM-UI-IPC-001',
        context: { cmd: 'auth_x', durationMs: 12, message: '[REDACTED]' },
        stack: 'token refresh_token=abc failed',
      },
    ]);
  });

  it('logs a call the user called off in a question of the shell as such, not as a failure', async () => {
    const declined = { kind: 'cancelled', message: 'Launch cancelled: this program was not confirmed on this device.' };
    await expect(withLoggedInvoke(timed(3, () => Promise.reject(declined)), 'launch_game')).rejects.toBe(declined);
    expect(sent).toEqual([
      { level: 'INFO', module: 'ui.ipc', event: 'invoke_cancelled', context: { cmd: 'launch_game', durationMs: 3, message: declined.message } },
    ]);
  });

  it('uses the message of an error object', async () => {
    const e = new Error('No active offline user');
    await expect(withLoggedInvoke(timed(1, () => Promise.reject(e)), 'offline_x')).rejects.toBe(e);
    expect(sent[0].context).toMatchObject({ message: 'No active offline user' });
    expect(sent[0].errorCode).toBe('QM-UI-IPC-001');
  });
});

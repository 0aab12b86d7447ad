// Where records go: to the shell's log through diag_log, unlogged and unawaited; in a browser
// nowhere.
import { isShellWebview, shellInvoke } from '../shell/bridge';
import type { DiagLogRecord, LogSink } from './logger';

export const shellDiagSink: LogSink = (record: DiagLogRecord) =>
  shellInvoke('diag_log', { record }).then(undefined, () => undefined);

export const discardSink: LogSink = () => undefined;

export function pageSink(): LogSink {
  return isShellWebview() ? shellDiagSink : discardSink;
}

// One message line of the page or of a section: green for success, red for errors; and the
// actions that report through such a line.
import { useState } from 'react';

import './SectionMessage.css';

export interface Message {
  text: string;
  ok: boolean;
}

export type ShowMessage = (message: Message | null) => void;

export function SectionMessage({ message }: { message: Message | null }) {
  if (!message || !message.text) return null;
  return (
    <p className={`account-message account-message--${message.ok ? 'ok' : 'error'}`} role={message.ok ? 'status' : 'alert'}>
      {message.text}
    </p>
  );
}

/**
 * An action that reports on a message line: it clears the line, is pending while it runs, then
 * shows the message it returns (none for null), or its failure text when it throws.
 */
export function useReportedAction<A extends unknown[]>(
  show: ShowMessage,
  run: (...args: A) => Promise<Message | null>,
  failure: (error: unknown) => string,
): [pending: boolean, start: (...args: A) => Promise<void>] {
  const [pending, setPending] = useState(false);
  const start = async (...args: A) => {
    show(null);
    setPending(true);
    try {
      const outcome = await run(...args);
      if (outcome) show(outcome);
    } catch (e) {
      show({ text: failure(e), ok: false });
    } finally {
      setPending(false);
    }
  };
  return [pending, start];
}

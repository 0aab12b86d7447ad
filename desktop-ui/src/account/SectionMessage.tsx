// One message line of the page or of a section: green for success, red for errors; the page's one
// message, shown where the action that set it was taken; and the actions that report through such
// a line.
import { createContext, useContext, useState, type ReactNode } from 'react';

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

/** The page's one message and the place it belongs to (the action's button row). */
export interface PlacedMessage extends Message {
  at: string;
}

export interface PageMessage {
  message: PlacedMessage | null;
  place(message: PlacedMessage | null): void;
}

export const PageMessageContext = createContext<PageMessage>({ message: null, place: () => {} });

/**
 * The page message as seen from one place: `show` sets it here (every action clears it first,
 * wherever it stood), `line` shows it when it was set here.
 */
export function useMessageAt(at: string): { show: ShowMessage; line: ReactNode } {
  const { message, place } = useContext(PageMessageContext);
  return {
    show: (m) => place(m && { ...m, at }),
    line: (
      <div className="account-page__message" aria-live="polite">
        <SectionMessage message={message?.at === at ? message : null} />
      </div>
    ),
  };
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

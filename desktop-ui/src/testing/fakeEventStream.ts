// The test double of the service's server-sent event stream: a stand-in for the page's
// EventSource that the test opens, fails and feeds by hand. Every stream opened is kept.
import { vi } from 'vitest';

export class FakeEventStream {
  onopen: ((e: Event) => void) | null = null;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {}
  close() {
    this.closed = true;
  }
  open() {
    this.onopen?.(new Event('open'));
  }
  fail() {
    this.onerror?.(new Event('error'));
  }
  /** Delivers one message: a string as it is, anything else as JSON. */
  send(message: unknown) {
    this.onmessage?.(new MessageEvent('message', { data: typeof message === 'string' ? message : JSON.stringify(message) }));
  }
}

/** Puts the fake in the place of the page's EventSource; undone by vi.unstubAllGlobals(). */
export function installFakeEventSource(): FakeEventStream[] {
  const streams: FakeEventStream[] = [];
  vi.stubGlobal(
    'EventSource',
    class extends FakeEventStream {
      constructor(url: string) {
        super(url);
        streams.push(this);
      }
    },
  );
  return streams;
}

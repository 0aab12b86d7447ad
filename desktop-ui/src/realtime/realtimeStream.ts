// Keeps the user's server-sent event stream open and turns its messages into cache refreshes.
//
// Reconnection: after the stream fails (or no token is at hand) up to 12 reconnections are made
// in a row, the n-th after min(n seconds, 15 s); when the 12th reconnection fails too, the stream
// stays closed (13 openings in all). An opened stream starts the count afresh.
import { buildRealtimeStreamUrl, parseRealtimeMessage, realtimeReconnectDelayMs, userRealtimeChannel } from '../api/realtime';
import { NOTIFICATION_CHANGE_KEYS } from '../notifications/api';
import { qk } from '../query/keys';

export interface EventSourceLike {
  onopen: ((e: Event) => void) | null;
  onmessage: ((e: MessageEvent) => void) | null;
  onerror: ((e: Event) => void) | null;
  close(): void;
}

export interface RealtimeOptions {
  userId: string;
  /** The access token once the token store is ready, or null. */
  readToken(): Promise<string | null>;
  invalidate(key: readonly unknown[]): void;
  /** A notification arrived: load the newest ones for desktop toasts. */
  onNotification(): void;
  openStream?(url: string): EventSourceLike;
  now?(): number;
}

export function startRealtimeStream(opts: RealtimeOptions): () => void {
  const open = opts.openStream ?? ((url: string) => new EventSource(url) as unknown as EventSourceLike);
  const channel = userRealtimeChannel(opts.userId);
  let stopped = false;
  let attempts = 0;
  let lastId: string | null = null;
  let stream: EventSourceLike | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const closeStream = () => {
    if (!stream) return;
    stream.onopen = stream.onmessage = stream.onerror = null;
    stream.close();
    stream = null;
  };

  const retry = () => {
    closeStream();
    if (stopped) return;
    const delay = realtimeReconnectDelayMs(attempts + 1);
    if (delay === null) return;
    attempts += 1;
    timer = setTimeout(() => {
      timer = null;
      void connect();
    }, delay);
  };

  const handle = (text: unknown) => {
    if (typeof text !== 'string') return;
    const m = parseRealtimeMessage(text, channel);
    if (!m) return;
    lastId = m.id;
    switch (m.event) {
      case 'quillmar.notification':
        for (const key of NOTIFICATION_CHANGE_KEYS) opts.invalidate(key);
        opts.onNotification();
        break;
      case 'quillmar.session':
        opts.invalidate(qk.sessions.root);
        break;
      case 'quillmar.friend':
        opts.invalidate(qk.friends.root);
        break;
    }
  };

  const connect = async () => {
    let token: string | null;
    try {
      token = await opts.readToken();
    } catch {
      token = null;
    }
    if (stopped) return;
    if (!token) {
      retry();
      return;
    }
    closeStream();
    let s: EventSourceLike;
    try {
      s = open(buildRealtimeStreamUrl(token, opts.userId, lastId, (opts.now ?? Date.now)()));
    } catch {
      retry();
      return;
    }
    stream = s;
    s.onopen = () => {
      attempts = 0;
    };
    s.onmessage = (e) => handle(e.data);
    s.onerror = () => {
      if (stream === s) retry();
    };
  };

  void connect();
  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
    timer = null;
    closeStream();
  };
}

import { api } from '../../api';

export interface LibraryEventFields {
  queryLength?: number;
  pageNumber?: number;
  loadedCount?: number;
}

// Usage signals of the games tab; losing one is harmless, so failures are dropped.
export function emitLibraryProductEvent(name: string, fields: LibraryEventFields = {}): void {
  const body: Record<string, unknown> = { name, timestamp: new Date().toISOString(), screen: 'games_library' };
  for (const [k, v] of Object.entries(fields)) if (v !== undefined) body[k] = v;
  api.post('/telemetry/product-events', body).catch(() => {});
}

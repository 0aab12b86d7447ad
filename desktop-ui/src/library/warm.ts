// The launcher's warm-up after sign-in: the lists the first screens need are fetched at once (the
// critical phase), the rest once the page is idle (the deferred phase). One warm-up per user per
// page; a sign-in of another user starts a new generation whose predecessor starts nothing more.
// The phases are loaded on first use: the boot page waits for the warm-up without carrying their
// library, friends and sessions code up front.
import type { QueryClient } from '@tanstack/react-query';

import { getPageQueryClient } from '../query/client';

interface WarmRecord {
  userId: string;
  criticalDone: boolean;
  promise: Promise<void> | null;
}

let generation = 0;
let record: WarmRecord | null = null;

type Phases = typeof import('./launcherWarm');
let phasesModule: Promise<Phases> | null = null;
const loadPhases = () => (phasesModule ??= import('./launcherWarm'));

function run(queryClient: QueryClient, userId: string, gen: number, rec: WarmRecord): Promise<void> {
  const current = () => gen === generation && record === rec;
  const phases = loadPhases();
  return phases.then((p) => p.warmLauncherCacheCritical(queryClient, userId)).then(
    () => {
      if (!current()) return;
      rec.criticalDone = true;
      // The deferred phase runs on its own: the launcher shows once the critical lists are in.
      void phases.then((p) => p.warmLauncherCacheDeferred(queryClient, userId)).catch(() => {});
    },
    () => {
      if (current()) rec.criticalDone = true;
    },
  );
}

/**
 * The warm-up of the user in the page's query cache: the running one, or one started when there is
 * none for them yet. Always fulfils.
 */
export function startLauncherWarm(userId: string): Promise<void> {
  if (record && record.userId === userId && record.promise) return record.promise;
  const gen = ++generation;
  const rec: WarmRecord = { userId, criticalDone: false, promise: null };
  record = rec;
  const client = getPageQueryClient();
  // Without a page cache (a page that has not mounted its root yet) there is nothing to fill.
  rec.promise = client && userId ? run(client, userId, gen, rec) : Promise.resolve();
  return rec.promise;
}

export function resetLauncherWarm(): void {
  generation++;
  record = null;
}

export function launcherWarmState(): { userId: string; criticalDone: boolean } | null {
  return record ? { userId: record.userId, criticalDone: record.criticalDone } : null;
}

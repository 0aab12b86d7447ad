// Store syncs and unlinks, with the follow-up that refreshes the library and finds install paths.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useState } from 'react';

import { runAfterPlatformLibrarySync } from './enrichment';
import { api, getApiErrorMessage } from '../api';
import '../i18n/texts/platforms';
import { translate } from '../i18n/translate';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';

export const PLATFORM_SYNC_TIMEOUT_MS = 120000;

export interface PlatformStatus {
  platform: string;
  linked: boolean;
  [member: string]: unknown;
}

export function platformSyncErrorMessage(error: unknown, fallback: string = translate('platforms.syncFailed')): string {
  return getApiErrorMessage(error, fallback);
}

const isLinked = (statuses: readonly PlatformStatus[] | undefined, platform: string) =>
  (statuses ?? []).some((s) => s.platform === platform && s.linked === true);

/** Whether Steam or Epic is linked: what the setup steps and the add-game dialog wait for. */
export function anyStoreLinked(statuses: readonly PlatformStatus[] | undefined): boolean {
  return isLinked(statuses, 'steam') || isLinked(statuses, 'epic');
}

/** Whether Steam and Epic are both linked: then no store is left to link. */
export function allStoresLinked(statuses: readonly PlatformStatus[] | undefined): boolean {
  return isLinked(statuses, 'steam') && isLinked(statuses, 'epic');
}

export async function fetchPlatformStatuses(): Promise<PlatformStatus[]> {
  const res = await api.get<PlatformStatus[]>('/platforms/status');
  return Array.isArray(res.data) ? res.data : [];
}

export type MutationOutcome = { ok: true; message: string } | { ok: false; message: string };

export async function syncSteam(queryClient: QueryClientLike, successText = translate('platforms.steamSynced')): Promise<MutationOutcome> {
  try {
    await api.post('/steam/sync', undefined, { timeout: PLATFORM_SYNC_TIMEOUT_MS });
    runAfterPlatformLibrarySync(queryClient);
    return { ok: true, message: successText };
  } catch (e) {
    return { ok: false, message: platformSyncErrorMessage(e) };
  }
}

export async function syncPlatform(queryClient: QueryClientLike, platform: string, successText = translate('platforms.librarySynced')): Promise<MutationOutcome> {
  try {
    await api.post(`/platforms/${encodeURIComponent(platform)}/sync`, undefined, { timeout: PLATFORM_SYNC_TIMEOUT_MS });
    runAfterPlatformLibrarySync(queryClient);
    return { ok: true, message: successText };
  } catch (e) {
    return { ok: false, message: platformSyncErrorMessage(e) };
  }
}

async function unlink(queryClient: QueryClientLike, path: string, successText: string, failureText: string): Promise<MutationOutcome> {
  try {
    await api.delete(path);
    void queryClient.invalidateQueries({ queryKey: qk.platforms.status });
    void queryClient.invalidateQueries({ queryKey: qk.games.root });
    return { ok: true, message: successText };
  } catch (e) {
    return { ok: false, message: getApiErrorMessage(e, failureText) };
  }
}

export function unlinkSteam(queryClient: QueryClientLike): Promise<MutationOutcome> {
  return unlink(
    queryClient,
    '/steam/link',
    translate('platforms.steamUnlinked'),
    translate('platforms.unlinkSteamFailed'),
  );
}

export function unlinkPlatform(queryClient: QueryClientLike, platform: string): Promise<MutationOutcome> {
  return unlink(
    queryClient,
    `/platforms/${encodeURIComponent(platform)}/link`,
    translate('platforms.accountUnlinked'),
    translate('platforms.unlinkAccountFailed'),
  );
}

export function unlinkConfirmText(platform: string): string {
  return translate('platforms.unlinkPrompt', { platform, confirm: translate('platforms.unlinkConfirm') });
}

export interface PlatformMessages {
  steamSynced?: string;
  synced?: string;
}

export function usePlatformMutations(messages: PlatformMessages = {}, _unlinkMessages: Record<string, string> = {}) {
  const queryClient = useQueryClient();
  const [pending, setPending] = useState<string | null>(null);
  const wrap = useCallback(
    <A extends unknown[]>(name: string, run: (...args: A) => Promise<MutationOutcome>) =>
      async (...args: A) => {
        setPending(name);
        try {
          return await run(...args);
        } finally {
          setPending(null);
        }
      },
    [],
  );
  return {
    pending,
    syncSteam: wrap('syncSteam', () => syncSteam(queryClient, messages.steamSynced)),
    syncPlatform: wrap('syncPlatform', (platform: string) => syncPlatform(queryClient, platform, messages.synced)),
    unlinkSteam: wrap('unlinkSteam', () => unlinkSteam(queryClient)),
    unlinkPlatform: wrap('unlinkPlatform', (platform: string) => unlinkPlatform(queryClient, platform)),
  };
}

import { useEffect, useState } from 'react';

import type { LaunchOptions } from '../../launch/launchGame';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { fetchAllLibraryEntriesWithOfflineFallback, getLibraryCache, isShellWebview, useQueryClientLike } from '../shellDeps';
import type { LibraryEntry } from '../types';
import { DashboardSetupBanner } from '../../onboarding/DashboardSetupBanner';
import { AddGameModal } from './AddGameModal';
import { GameDetailModal } from './GameDetailModal';
import { RecentGamesPanel } from './RecentGamesPanel';

// The dashboard's library: the offline copy at once, then the service's whole library.
export function DashboardBody() {
  const [games, setGames] = useState<LibraryEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [selected, setSelected] = useState<LibraryEntry | null>(null);
  const [adding, setAdding] = useState(false);
  const queryClient = useQueryClientLike();
  const launchOpts: LaunchOptions = {
    onLaunchRecorded: (id) => {
      const at = new Date().toISOString();
      void patchLibraryEntryLastLaunched(queryClient, id, at);
      // The panel holds its own copy of the library; show the launch there at once too.
      setGames((list) => list.map((g) => (g.userGameId === id ? { ...g, lastLaunchedAt: at } : g)));
      for (const queryKey of [['games'], ['libraryLaunchKind'], ['launchInstallState']]) void queryClient.invalidateQueries({ queryKey });
    },
  };
  useEffect(() => {
    let live = true;
    if (isShellWebview()) void getLibraryCache().then((seed) => live && seed.length > 0 && setGames((g) => (g.length ? g : seed)));
    fetchAllLibraryEntriesWithOfflineFallback({ sortField: 'title', sortDir: 'asc' })
      .then((all) => live && all.length > 0 && setGames(all))
      .catch(() => {})
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);
  return (
    <main className="dashboard" aria-label="Dashboard">
      <DashboardSetupBanner onAddGames={() => setAdding(true)} />
      <RecentGamesPanel games={games} loading={loading} launchOpts={launchOpts} onOpenDetails={setSelected} onAddGames={() => setAdding(true)} />
      <AddGameModal open={adding} onClose={() => setAdding(false)} />
      <GameDetailModal entry={selected} onClose={() => setSelected(null)} />
    </main>
  );
}

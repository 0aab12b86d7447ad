// The dashboard: the whole library (the offline copy first), the recently played games installed
// on this PC, and room for the setup banner above them.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState, type ReactNode } from 'react';

import { useCompactLauncherShell } from '../../components/launcherContexts';
import type { LaunchOptions } from '../../launch/launchGame';
import { prefetchRecentInstallStates } from '../launcherWarm';
import { qk } from '../../query/keys';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { useWholeLibrary } from '../queries';
import { DashboardSetupBanner } from '../../onboarding/DashboardSetupBanner';
import { AddGameModal } from './AddGameModal';
import { GameDetailModal } from './GameDetailModal';
import { RecentGamesPanel } from './RecentGamesPanel';
import { PlayRhythmWidget } from '../../social/PlayRhythmWidget';
import { SignedInPage } from '../../social/SignedInPage';
import './libraryScreens.css';
import './DashboardBody.css';

function scheduleIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback?.(id);
  }
  const id = setTimeout(run, 300);
  return () => clearTimeout(id);
}

export function DashboardBody({ setupBanner, aside }: { setupBanner?: ReactNode; aside?: ReactNode } = {}) {
  const queryClient = useQueryClient();
  const compact = useCompactLauncherShell();
  const { entries, loading } = useWholeLibrary();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);

  const launchOpts = useMemo<LaunchOptions>(
    () => ({
      onLaunchRecorded: (id) => {
        void patchLibraryEntryLastLaunched(queryClient, id);
        for (const queryKey of [qk.games.root, qk.libraryLaunchKind.root, qk.launchInstallState.root]) {
          void queryClient.invalidateQueries({ queryKey });
        }
      },
    }),
    [queryClient],
  );

  useEffect(() => {
    if (entries.length === 0) return;
    return scheduleIdle(() => void prefetchRecentInstallStates(queryClient, entries));
  }, [entries, queryClient]);

  const selected = selectedId ? (entries.find((e) => e.userGameId === selectedId) ?? null) : null;
  return (
    <div className="dashboard" data-testid="dashboard">
      <div className="dashboard__setup-banner">{setupBanner}</div>
      <RecentGamesPanel
        games={entries}
        loading={loading}
        launchOpts={launchOpts}
        onOpenDetails={(e) => setSelectedId(e.userGameId)}
        onAddGames={() => setAdding(true)}
        compact={compact}
      />
      {aside && <div className="dashboard__aside">{aside}</div>}
      <AddGameModal open={adding} onClose={() => setAdding(false)} />
      <GameDetailModal entry={selected} onClose={() => setSelectedId(null)} />
    </div>
  );
}

/** The dashboard tab: the setup banner's place, the recent games and the play-rhythm card. */
export function DashboardPage({ setupBanner }: { setupBanner?: ReactNode } = {}) {
  const compact = useCompactLauncherShell();
  return (
    <DashboardBody
      setupBanner={setupBanner ?? <DashboardSetupBanner />}
      aside={<SignedInPage render={(viewer) => <PlayRhythmWidget viewer={viewer} compact={compact} />} />}
    />
  );
}

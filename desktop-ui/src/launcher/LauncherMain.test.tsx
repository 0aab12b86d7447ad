import { render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { LauncherTabContext, LauncherWarmContext, type LauncherWarmValue } from '../components/launcherContexts';
import type { LauncherTab } from '../navigation/hrefs';
import { launcherTabValue } from '../testing/launcherTabs';

// Each tab's view counts its renders: a view holding a large library costs one each time.
const renders = vi.hoisted(() => new Map<string, number>());
vi.mock('./tabViews', async () => {
  const tabs = ['dashboard', 'games', 'friends', 'sessions', 'account'];
  const view = (tab: string) =>
    function View() {
      renders.set(tab, (renders.get(tab) ?? 0) + 1);
      return <p>{`${tab} view`}</p>;
    };
  return {
    TAB_VIEWS: Object.fromEntries(tabs.map((tab) => [tab, view(tab)])),
    LAUNCHER_VIEWS: {},
    ViewLoading: ({ children }: { children: ReactNode }) => <>{children}</>,
  };
});

const { LauncherMain } = await import('./LauncherMain');

function shell(activeTab: LauncherTab, warm: LauncherWarmValue) {
  return (
    <LauncherTabContext.Provider value={launcherTabValue(activeTab)}>
      <LauncherWarmContext.Provider value={warm}>
        <LauncherMain>{null}</LauncherMain>
      </LauncherWarmContext.Provider>
    </LauncherTabContext.Provider>
  );
}

describe('the tab panels inside the shell', () => {
  it('render each view again only when its panel changes, not when the launcher is revealed', () => {
    renders.clear();
    const { rerender } = render(shell('dashboard', { cacheReady: false, allTabsMounted: false, shellReady: false }));
    expect(Object.fromEntries(renders)).toEqual({ dashboard: 1 });
    rerender(shell('dashboard', { cacheReady: true, allTabsMounted: true, shellReady: false }));
    expect(screen.getAllByText(/ view$/)).toHaveLength(5);
    rerender(shell('dashboard', { cacheReady: true, allTabsMounted: true, shellReady: true }));
    expect(Object.fromEntries(renders)).toEqual({ dashboard: 1, games: 1, friends: 1, sessions: 1, account: 1 });
    rerender(shell('games', { cacheReady: true, allTabsMounted: true, shellReady: true }));
    expect(Object.fromEntries(renders)).toEqual({ dashboard: 2, games: 2, friends: 1, sessions: 1, account: 1 });
    const hidden = (tab: string) => document.querySelector(`[data-tab-panel="${tab}"]`)?.hasAttribute('hidden');
    expect([hidden('dashboard'), hidden('games')]).toEqual([true, false]);
  });
});

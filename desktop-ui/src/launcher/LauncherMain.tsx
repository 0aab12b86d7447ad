// The launcher's scrolling area. Inside the shell it holds the tab panels (once the warm-up is done,
// a tab stays mounted from its first showing on, hidden while another is shown) or the client
// route; elsewhere the page's own content.
import { useRef, useState, type ReactNode } from 'react';

import { useLauncherTab, useLauncherWarm } from '../components/launcherContexts';
import { LAUNCHER_TABS, resolveSessionCreateMode, type LauncherTab } from '../navigation/hrefs';
import { useViewScrollMemory } from './scrollMemory';
import { LAUNCHER_VIEWS, TAB_VIEWS } from './tabViews';
import './LauncherMain.css';

function LauncherTabPanels() {
  const { activeTab } = useLauncherTab();
  const { allTabsMounted } = useLauncherWarm();
  // A tab's view loads when first shown: the tabs kept are those shown since the warm-up ended.
  const [kept, setKept] = useState<readonly LauncherTab[]>([]);
  const keep = !allTabsMounted ? [] : kept.includes(activeTab) ? kept : [...kept, activeTab];
  if (keep.length !== kept.length) setKept(keep);
  const tabs = allTabsMounted ? LAUNCHER_TABS.filter((tab) => keep.includes(tab)) : [activeTab];
  return (
    <>
      {tabs.map((tab) => {
        const View = TAB_VIEWS[tab];
        const hidden = tab !== activeTab;
        return (
          <section key={tab} className="tab-panel" data-tab-panel={tab} hidden={hidden} aria-hidden={hidden || undefined}>
            <View />
          </section>
        );
      })}
    </>
  );
}

export function LauncherMain({ children }: { children: ReactNode }) {
  const { useClientTabs, clientRoute, activeTab } = useLauncherTab();
  const scroller = useRef<HTMLElement>(null);
  useViewScrollMemory(scroller, useClientTabs ? (clientRoute ? null : activeTab) : activeTab);
  let body: ReactNode = children;
  if (useClientTabs) {
    body =
      clientRoute?.type === 'session-create' ? (
        <LAUNCHER_VIEWS.sessionCreate mode={resolveSessionCreateMode(clientRoute.mode)} gameId={clientRoute.gameId} />
      ) : (
        <LauncherTabPanels />
      );
  }
  return (
    <main ref={scroller} className="launcher-main">
      {body}
    </main>
  );
}

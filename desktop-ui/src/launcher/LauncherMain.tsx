// The launcher's scrolling area. Inside the shell it holds the tab panels (every tab mounted once
// the warm-up is done, the others hidden) or the client route; elsewhere the page's own content.
import { memo, useRef, useState, type ReactNode } from 'react';

import { useLauncherTab, useLauncherWarm } from '../components/launcherContexts';
import { pageCameFromErrorScreen } from '../frame/errorScreenExit';
import { LAUNCHER_TABS, resolveSessionCreateMode, type LauncherTab } from '../navigation/hrefs';
import { useViewScrollMemory } from './scrollMemory';
import { LAUNCHER_VIEWS, TAB_VIEWS, ViewLoading } from './tabViews';
import './LauncherMain.css';

function LauncherTabPanels() {
  const { activeTab } = useLauncherTab();
  const { allTabsMounted } = useLauncherWarm();
  // On the page the error screen led to, only the tabs opened there: mounting the others would
  // meet the view that failed again.
  const [onlyOpened] = useState(pageCameFromErrorScreen);
  const [opened, setOpened] = useState<LauncherTab[]>([activeTab]);
  if (onlyOpened && !opened.includes(activeTab)) setOpened([...opened, activeTab]);
  const tabs = onlyOpened ? LAUNCHER_TABS.filter((tab) => opened.includes(tab)) : allTabsMounted ? LAUNCHER_TABS : [activeTab];
  return (
    <>
      {tabs.map((tab) => (
        <TabPanel key={tab} tab={tab} hidden={tab !== activeTab} />
      ))}
    </>
  );
}

// A panel renders its view again only when it is shown or hidden: the warm-up's steps (the reveal
// among them) change nothing in it, and a view that holds a large library costs a while to render.
const TabPanel = memo(function TabPanel({ tab, hidden }: { tab: LauncherTab; hidden: boolean }) {
  const View = TAB_VIEWS[tab];
  return (
    <section className="tab-panel" data-tab-panel={tab} hidden={hidden} aria-hidden={hidden || undefined}>
      <ViewLoading>
        <View />
      </ViewLoading>
    </section>
  );
});

export function LauncherMain({ children }: { children: ReactNode }) {
  const { useClientTabs, clientRoute, activeTab } = useLauncherTab();
  const scroller = useRef<HTMLElement>(null);
  useViewScrollMemory(scroller, useClientTabs ? (clientRoute ? null : activeTab) : activeTab);
  let body: ReactNode = children;
  if (useClientTabs) {
    body =
      clientRoute?.type === 'session-create' ? (
        <ViewLoading>
          <LAUNCHER_VIEWS.sessionCreate mode={resolveSessionCreateMode(clientRoute.mode)} gameId={clientRoute.gameId} />
        </ViewLoading>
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

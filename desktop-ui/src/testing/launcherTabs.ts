// The launcher's tab state for a test that renders a screen inside the shell's launcher.
import type { LauncherTabValue } from '../components/launcherContexts';
import type { LauncherTab } from '../navigation/hrefs';

/** The shell's tab state showing `activeTab`, with no client route; its setters do nothing. */
export const launcherTabValue = (activeTab: LauncherTab): LauncherTabValue => ({
  activeTab,
  setActiveTab: () => {},
  useClientTabs: true,
  clientRoute: undefined,
  setClientRoute: () => {},
});

// The dashboard tab: the library's dashboard body with the play-rhythm card under it.
import { DashboardBody } from '../library/screens/DashboardBody';
import { PlayRhythmWidget } from '../social/PlayRhythmWidget';
import { SignedInPage } from '../social/SignedInPage';
import { useCompactLauncherShell } from './contexts';

export function DashboardView() {
  const compact = useCompactLauncherShell();
  return (
    <div className="dashboard-view">
      <DashboardBody />
      <SignedInPage render={(viewer) => <PlayRhythmWidget viewer={viewer} compact={compact} />} />
    </div>
  );
}

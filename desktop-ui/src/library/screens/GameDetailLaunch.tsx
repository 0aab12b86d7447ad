// The launch part of the detail dialog: the bar that plays the game or opens its store to install
// it, and the choice of the default store when a game has both Steam and Epic.
import type { LibraryEntry } from '../../api/libraryEntry';
import { ErrorLine } from '../../components/Field';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/gameDetail';
import type { LaunchOptions } from '../../launch/launchGame';
import { canLaunch, getLaunchErrorWithHint, isSteamOrEpicSource } from '../launchSources';
import { setDefaultLaunchSource } from '../libraryEdits';
import { useLaunchAction } from '../queries';
import { dialogUi, launchWithRelaunchPrompt } from './launchFromCard';
import { kindDisplayName } from './storeNames';
import { useServiceChange } from './useServiceChange';
import './GameDetailLaunch.css';

export function GameDetailLaunchBar({ entry, options }: { entry: LibraryEntry; options: LaunchOptions }) {
  const { t } = useTranslation();
  const launchable = canLaunch(entry) && !entry.launchPreferenceRequired;
  const action = useLaunchAction(entry, launchable);
  if (entry.launchPreferenceRequired) return <div className="launch-bar"><p>{t('gameDetail.pickDefaultStore')}</p></div>;
  if (!launchable) return null;
  const play = () =>
    void launchWithRelaunchPrompt(entry, options, dialogUi, (error) => dialogUi.alert(getLaunchErrorWithHint(error, entry)));
  if (!action.data) {
    return (
      <div className="launch-bar">
        <p>{t('gameDetail.checkingLocalInstall')}</p>
        <button type="button" className="button button--primary" disabled>
          …
        </button>
      </div>
    );
  }
  const install = action.data === 'install';
  return (
    <div className="launch-bar">
      <p>{install ? t('gameDetail.noInstallOpenStore') : t('gameDetail.startFromDefault')}</p>
      <button type="button" className="button button--primary button--large" onClick={play} data-testid="detail-launch">
        {install ? t('gameDetail.installViaStore') : t('gameDetail.play')}
      </button>
    </div>
  );
}

export function GameDetailLaunchPreferencePanel({ entry, onChanged }: { entry: LibraryEntry; onChanged: () => void }) {
  const { t } = useTranslation();
  const change = useServiceChange();
  const storeSources = entry.launchSources.filter(isSteamOrEpicSource);
  if (storeSources.length <= 1) return null;
  const choose = async (id: string) => {
    // On a failure the radio shows the stored choice again after the refresh; the user is told why.
    await change.run(() => setDefaultLaunchSource(entry.userGameId, id));
    onChanged();
  };
  return (
    <fieldset className={`launch-preference${entry.launchPreferenceRequired ? ' launch-preference--required' : ''}`}>
      <legend>{t('gameDetail.launchPreferenceTitle')}</legend>
      {entry.launchPreferenceRequired && <p>{t('gameDetail.launchPreferenceHint')}</p>}
      <div className="launch-preference__options">
        {storeSources.map((s) => (
          <label key={s.id} className="radio">
            <input type="radio" name={`default-store-${entry.userGameId}`} checked={entry.defaultLaunchSourceId === s.id} onChange={() => void choose(s.id)} />
            {kindDisplayName(s.kind)}
          </label>
        ))}
      </div>
      <ErrorLine className="field-error" text={change.error} />
    </fieldset>
  );
}

// The detail dialog of one library entry: cover, stores and last activity beside the launch part,
// then the Steam store details, the launch sources and the removal of the game.
import { useQueryClient } from '@tanstack/react-query';

import type { LibraryEntry } from '../../api/libraryEntry';
import { ErrorLine } from '../../components/Field';
import { confirmDialog } from '../../frame/ConfirmDialog';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/common';
import '../../i18n/texts/gameDetail';
import type { LaunchOptions } from '../../launch/launchGame';
import { qk } from '../../query/keys';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { removeLibraryEntry } from '../libraryEdits';
import { useGameArtworkDisplay } from '../queries';
import { formatRecentActivitySubtitle } from '../recentActivity';
import { LibraryArtworkImage } from './ArtworkImage';
import { GameDetailLaunchBar, GameDetailLaunchPreferencePanel } from './GameDetailLaunch';
import { LaunchSourcesSection } from './LaunchSourcesSection';
import { LibraryDialog } from './LibraryDialog';
import { SteamDetailsPanel } from './SteamDetailsPanel';
import { kindDisplayName } from './storeNames';
import { useServiceChange } from './useServiceChange';
import './GameDetailModal.css';

function GameDetailRemoveEntry({ entry, onChanged, onClose }: { entry: LibraryEntry; onChanged: () => void; onClose: () => void }) {
  const { t } = useTranslation();
  const change = useServiceChange();
  const remove = async () => {
    const ok = await confirmDialog({ message: t('gameDetail.confirmRemove'), destructive: true, confirmLabel: t('common.confirm') });
    if (!ok) return;
    if (await change.run(() => removeLibraryEntry(entry.userGameId))) {
      onChanged();
      onClose();
    }
  };
  return (
    <div className="detail-remove">
      <button type="button" className="button button--danger" onClick={() => void remove()}>
        {t('gameDetail.removeFromLibrary')}
      </button>
      <ErrorLine className="field-error" text={change.error} />
    </div>
  );
}

export function GameDetailModal({
  entry,
  onClose,
  launchOpts,
}: {
  entry: LibraryEntry | null;
  onClose: () => void;
  launchOpts?: LaunchOptions;
}) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const art = useGameArtworkDisplay(entry);
  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: qk.games.root });
    void queryClient.invalidateQueries({ queryKey: qk.libraryLaunchKind.root });
  };

  if (!entry) return null;
  const options: LaunchOptions = launchOpts ?? {
    onLaunchRecorded: (id: string) => {
      void patchLibraryEntryLastLaunched(queryClient, id);
      refresh();
    },
  };
  const activity = formatRecentActivitySubtitle(entry);
  const tags = [
    entry.steamAppId != null && kindDisplayName('STEAM'),
    entry.epicCatalogId != null && kindDisplayName('EPIC'),
    entry.gogProductId != null && kindDisplayName('GOG'),
    entry.xboxTitleId != null && kindDisplayName('XBOX'),
  ].filter((x): x is string => typeof x === 'string');

  return (
    <LibraryDialog
      className="game-detail"
      labelledBy="game-detail-title"
      testId="game-detail"
      backdropTestId="game-detail-backdrop"
      closeLabel={t('gameDetail.modal.closeAria')}
      onClose={onClose}
    >
      <div className="game-detail__hero">
        <div className="game-detail__cover">
          <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={entry.title} priority fill />
        </div>
        <div className="game-detail__summary">
          <h2 id="game-detail-title">{entry.title}</h2>
          <div className="tag-row">
            {tags.map((tag) => (
              <span key={tag} className="tag tag--store">
                {tag}
              </span>
            ))}
            {entry.genre && <span className="tag tag--muted">{entry.genre}</span>}
          </div>
          {activity && (
            <p className="game-detail__activity">
              {t('gameDetail.modal.lastActivity')} {activity}
            </p>
          )}
          <GameDetailLaunchPreferencePanel entry={entry} onChanged={refresh} />
          <GameDetailLaunchBar entry={entry} options={options} />
        </div>
      </div>
      <SteamDetailsPanel entry={entry} />
      <LaunchSourcesSection entry={entry} onChanged={refresh} />
      <GameDetailRemoveEntry entry={entry} onChanged={refresh} onClose={onClose} />
    </LibraryDialog>
  );
}

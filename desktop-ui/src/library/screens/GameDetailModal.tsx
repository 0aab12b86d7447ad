// The detail dialog of one library entry: launch bar, activity, Steam store details and the
// settings of each launch source.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';

import { confirmDialog } from '../../frame/ConfirmDialog';
import { useTranslation } from '../../i18n/I18nProvider';
import type { LaunchOptions } from '../../launch/launchGame';
import { qk } from '../../query/keys';
import { canLaunch, getDefaultLaunchSource, getLaunchErrorWithHint, trimInvokePath } from '../launchSources';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { useLaunchAction } from '../queries';
import { formatPlaytime, formatRecentActivitySubtitle } from '../recentActivity';
import { api, getApiErrorMessage } from '../../api';
import { UNKEYED_TEXTS } from '../texts';
import type { LaunchSource, LibraryEntry } from '../types';
import { LibraryArtworkImage, useGameArtworkDisplay } from './ArtworkImage';
import { dialogUi, launchWithRelaunchPrompt } from './launchFromCard';
import { kindDisplayName } from './storeNames';
import './library.css';

export const STEAM_DETAILS_STALE_MS = 300000;
const isSteamOrEpic = (s: LaunchSource) => s.kind === 'STEAM' || s.kind === 'EPIC';
const seg = (id: string) => encodeURIComponent(id);

type Refresh = () => void;

function PathEditor({ source, onChanged }: { source: LaunchSource; onChanged: Refresh }) {
  const { t } = useTranslation();
  const stored = trimInvokePath(source.executablePath) ?? '';
  const [value, setValue] = useState(stored);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => setValue(stored), [stored]);
  const save = async (path: string, failureKey: string) => {
    setError(null);
    setBusy(true);
    try {
      await api.patch(`/library/launch-sources/${seg(source.id)}/executable-path`, { executablePath: path });
      onChanged();
    } catch (e) {
      setError(getApiErrorMessage(e, t(failureKey)));
    } finally {
      setBusy(false);
    }
  };
  const local = source.kind === 'LOCAL_FILE';
  return (
    <div className="source-field">
      <label className="field">
        <span>{t('gameDetail.exeTrackingLabel')}</span>
        <input
          className="input"
          value={value}
          placeholder={local ? t('gameDetail.pathRequired') : t('gameDetail.pathOptional')}
          onChange={(e) => setValue(e.target.value)}
        />
      </label>
      <div className="source-field__actions">
        <button type="button" className="button button--small" disabled={busy || value.trim() === stored} onClick={() => void save(value.trim(), 'gameDetail.saveFailed')}>
          {t('gameDetail.savePath')}
        </button>
        {!local && (
          <button type="button" className="button button--small button--ghost" disabled={busy || !stored} onClick={() => void save('', 'gameDetail.removePathFailed')}>
            {t('gameDetail.removePath')}
          </button>
        )}
        {!stored && !local && (
          <span className="note">{source.kind === 'XBOX' ? t('gameDetail.noSavedPath') : t('gameDetail.notInDb')}</span>
        )}
      </div>
      {error && (
        <p className="field-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

function LocalLaunchOptions({ source, onChanged }: { source: LaunchSource; onChanged: Refresh }) {
  const { t } = useTranslation();
  const storedArgs = (source.launchArgs ?? '').trim();
  const storedDir = (source.workingDir ?? '').trim();
  const [args, setArgs] = useState(storedArgs);
  const [dir, setDir] = useState(storedDir);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setArgs(storedArgs), [storedArgs]);
  useEffect(() => setDir(storedDir), [storedDir]);
  const changed = args.trim() !== storedArgs || dir.trim() !== storedDir;
  const save = async () => {
    setError(null);
    try {
      await api.patch(`/library/launch-sources/${seg(source.id)}/local-launch`, { launchArgs: args.trim(), workingDir: dir.trim() });
      onChanged();
    } catch (e) {
      setError(getApiErrorMessage(e, t('gameDetail.saveFailed')));
    }
  };
  return (
    <div className="source-field">
      <p className="source-field__heading">{t('gameDetail.launchOptions')}</p>
      <p className="note">{t('gameDetail.launchOptionsHint')}</p>
      <label className="field">
        <span>{t('gameDetail.arguments')}</span>
        <input className="input" value={args} placeholder={t('gameDetail.argsPlaceholder')} onChange={(e) => setArgs(e.target.value)} />
      </label>
      <label className="field">
        <span>{t('gameDetail.workingDir')}</span>
        <input className="input" value={dir} placeholder={t('gameDetail.workingDirPlaceholder')} onChange={(e) => setDir(e.target.value)} />
      </label>
      <div className="source-field__actions">
        <button type="button" className="button button--small" disabled={!changed} onClick={() => void save()}>
          {t('gameDetail.saveLaunchOptions')}
        </button>
      </div>
      {error && (
        <p className="field-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

export function GameDetailLaunchPreferencePanel({ entry, onChanged }: { entry: LibraryEntry; onChanged: Refresh }) {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const storeSources = entry.launchSources.filter(isSteamOrEpic);
  if (storeSources.length <= 1) return null;
  const choose = async (id: string) => {
    setError(null);
    try {
      await api.patch(`/library/user-games/${seg(entry.userGameId)}/default-launch`, { launchSourceId: id });
    } catch (e) {
      // The radio shows the stored choice again after the refresh; the user is told why.
      setError(getApiErrorMessage(e, t('gameDetail.saveFailed')));
    }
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
      {error && (
        <p className="field-error" role="alert">
          {error}
        </p>
      )}
    </fieldset>
  );
}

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

export interface SteamAppDetails {
  shortDescription?: string | null;
  developers?: string[] | string | null;
  publishers?: string[] | string | null;
  releaseDate?: string | { date?: string } | null;
  metacriticScore?: number | null;
  metacritic?: number | { score?: number } | null;
  genres?: (string | { description?: string })[] | null;
  categories?: (string | { description?: string })[] | null;
  playtimeForeverMinutes?: number | null;
  playtime2WeeksMinutes?: number | null;
  achievementsUnlocked?: number | null;
  achievementsTotal?: number | null;
  achievements?: { unlocked?: number; total?: number } | null;
}

const joinList = (v: string[] | string | null | undefined) => (Array.isArray(v) ? v.filter(Boolean).join(', ') : (v ?? '').trim());
const names = (v: (string | { description?: string })[] | null | undefined) =>
  (v ?? []).map((x) => (typeof x === 'string' ? x : (x?.description ?? ''))).filter(Boolean);
const splitList = (v: string | null | undefined) => (v ?? '').split(',').map((s) => s.trim()).filter(Boolean);

export function metacriticTone(score: number): 'good' | 'mixed' | 'bad' {
  return score >= 75 ? 'good' : score >= 50 ? 'mixed' : 'bad';
}

function Stat({ label, value }: { label: string; value: string }) {
  return (
    <div className="stat">
      <span className="stat__label">{label}</span>
      <span className="stat__value">{value}</span>
    </div>
  );
}

export function SteamDetailsPanel({ entry }: { entry: LibraryEntry }) {
  const { t } = useTranslation();
  const id = entry.steamAppId;
  const query = useQuery({
    queryKey: qk.steam.app(id ?? ''),
    queryFn: async () => (await api.get<SteamAppDetails>(`/steam/app/${seg(String(id))}`)).data ?? null,
    staleTime: STEAM_DETAILS_STALE_MS,
    enabled: id != null,
  });
  const categoriesOfEntry = (entry.steamStoreCategories ?? []).map((c) => c.description).filter(Boolean);
  if (id == null) {
    if (entry.epicCatalogId != null) {
      return (
        <section className="detail-section">
          {entry.description && <p className="detail-description">{entry.description}</p>}
          <p className="note">{t('gameDetail.modal.epicMetadataHint')}</p>
          <p className="note">{t('gameDetail.modal.epicCatalogId', { id: entry.epicCatalogId })}</p>
          {categoriesOfEntry.length > 0 && <p className="note">{t('gameDetail.modal.steamStoreMatchHint')}</p>}
        </section>
      );
    }
    return categoriesOfEntry.length > 0 ? <p className="note">{t('gameDetail.modal.steamStoreMatchHint')}</p> : null;
  }
  if (query.isPending) return <p className="note">{t('gameDetail.modal.loadingSteamDetails')}</p>;
  const d = query.data;
  if (!d) return <p className="note">{t('gameDetail.modal.noSteamData')}</p>;
  const description = d.shortDescription?.trim() || entry.description || '';
  const developers = joinList(d.developers) || entry.developers || '';
  const publishers = joinList(d.publishers) || entry.publishers || '';
  const release = typeof d.releaseDate === 'string' ? d.releaseDate : (d.releaseDate?.date ?? entry.releaseDate ?? '');
  const score = d.metacriticScore ?? (typeof d.metacritic === 'number' ? d.metacritic : d.metacritic?.score) ?? null;
  const genres = names(d.genres).length ? names(d.genres) : splitList(entry.genre);
  const features = names(d.categories).length ? names(d.categories) : categoriesOfEntry;
  const unlocked = d.achievementsUnlocked ?? d.achievements?.unlocked ?? null;
  const total = d.achievementsTotal ?? d.achievements?.total ?? null;
  const minutes = (v: number | null | undefined) => (typeof v === 'number' ? formatPlaytime(v) : '-');
  return (
    <section className="detail-section steam-details" data-testid="steam-details">
      {description && <p className="detail-description">{description}</p>}
      <dl className="facts">
        {developers && (
          <>
            <dt>{t('gameDetail.modal.developer')}</dt>
            <dd>{developers}</dd>
          </>
        )}
        {publishers && (
          <>
            <dt>{t('gameDetail.modal.publisher')}</dt>
            <dd>{publishers}</dd>
          </>
        )}
        {release && (
          <>
            <dt>{t('gameDetail.modal.release')}</dt>
            <dd>{release}</dd>
          </>
        )}
        {(entry.storeMaxPlayers ?? 0) > 0 && (
          <>
            <dt>{t('gameDetail.modal.playersStore')}</dt>
            <dd>{t('gameDetail.modal.playersUpTo', { count: entry.storeMaxPlayers ?? 0 })}</dd>
          </>
        )}
        {typeof score === 'number' && (
          <>
            <dt>{t('gameDetail.modal.metacritic')}</dt>
            <dd>
              <span className={`score-badge score-badge--${metacriticTone(score)}`}>{score}</span>
            </dd>
          </>
        )}
      </dl>
      <h4 className="detail-subheading">{t('gameDetail.modal.statsSteam')}</h4>
      <p className="note">{t('gameDetail.modal.statsSteamHint')}</p>
      <div className="stats">
        <Stat label={t('gameDetail.modal.playtime')} value={minutes(d.playtimeForeverMinutes)} />
        <Stat label={t('gameDetail.modal.last2Weeks')} value={minutes(d.playtime2WeeksMinutes)} />
        <Stat label={t('gameDetail.modal.achievements')} value={unlocked != null && total != null ? `${unlocked} / ${total}` : '-'} />
        <Stat
          label={t('gameDetail.modal.progress')}
          value={unlocked != null && total != null && total > 0 ? `${Math.round((unlocked / total) * 100)}%` : '-'}
        />
      </div>
      {genres.length > 0 && (
        <div className="tag-row">
          <span className="tag-row__label">{UNKEYED_TEXTS.genres}</span>
          {genres.map((g) => (
            <span key={g} className="tag">
              {g}
            </span>
          ))}
        </div>
      )}
      {features.length > 0 && (
        <div className="tag-row">
          <span className="tag-row__label">{UNKEYED_TEXTS.featuresSteam}</span>
          {features.map((g) => (
            <span key={g} className="tag tag--muted">
              {g}
            </span>
          ))}
        </div>
      )}
    </section>
  );
}

function GameDetailLaunchSources({ entry, onChanged }: { entry: LibraryEntry; onChanged: Refresh }) {
  const { t } = useTranslation();
  const defaultSource = getDefaultLaunchSource(entry);
  const chooser = entry.launchSources.filter(isSteamOrEpic).length > 1;
  // The failure of the last action on a source, shown under that source.
  const [failure, setFailure] = useState<{ sourceId: string; text: string } | null>(null);
  const act = async (sourceId: string, request: () => Promise<unknown>) => {
    setFailure(null);
    try {
      await request();
    } catch (e) {
      setFailure({ sourceId, text: getApiErrorMessage(e, t('gameDetail.saveFailed')) });
    }
    onChanged();
  };
  const setDefault = (id: string) =>
    act(id, () => api.patch(`/library/user-games/${seg(entry.userGameId)}/default-launch`, { launchSourceId: id }));
  const remove = (id: string) => act(id, () => api.delete(`/library/launch-sources/${seg(id)}`));
  return (
    <section className="detail-section launch-sources">
      <h4 className="detail-subheading">{t('gameDetail.launchSources')}</h4>
      <p className="note">{t('gameDetail.exePathIntro')}</p>
      {entry.launchSources.map((s) => {
        const isDefault = defaultSource?.id === s.id;
        return (
          <div key={s.id} className="launch-source" data-testid="launch-source">
            <div className="launch-source__head">
              <strong>{kindDisplayName(s.kind)}</strong>
              {isDefault && <span className="pill">{t('gameDetail.defaultBadge')}</span>}
              {s.label && <span className="launch-source__label">{s.label}</span>}
              <span className="launch-source__spacer" />
              {!isDefault && !(chooser && isSteamOrEpic(s)) && (
                <button type="button" className="button button--small button--ghost" onClick={() => void setDefault(s.id)}>
                  {t('gameDetail.setAsDefault')}
                </button>
              )}
              {s.kind !== 'STEAM' && (
                <button type="button" className="button button--small button--danger-ghost" onClick={() => void remove(s.id)}>
                  {t('gameDetail.removeSource')}
                </button>
              )}
            </div>
            {failure?.sourceId === s.id && (
              <p className="field-error" role="alert">
                {failure.text}
              </p>
            )}
            {s.kind === 'LOCAL_FILE' && <p className="note">{t('gameDetail.leagueLocalHint')}</p>}
            {s.kind !== 'QUILLMAR_SEED' ? (
              <PathEditor source={s} onChanged={onChanged} />
            ) : (
              <span className="note">{t('gameDetail.noSavedPath')}</span>
            )}
            {s.kind === 'LOCAL_FILE' && <LocalLaunchOptions source={s} onChanged={onChanged} />}
          </div>
        );
      })}
    </section>
  );
}

function GameDetailRemoveEntry({ entry, onChanged, onClose }: { entry: LibraryEntry; onChanged: Refresh; onClose: () => void }) {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const remove = async () => {
    const ok = await confirmDialog({ message: t('gameDetail.confirmRemove'), destructive: true, confirmLabel: t('common.confirm') });
    if (!ok) return;
    setError(null);
    try {
      await api.delete(`/library/user-games/${seg(entry.userGameId)}`);
      onChanged();
      onClose();
    } catch (e) {
      setError(getApiErrorMessage(e, t('gameDetail.saveFailed')));
    }
  };
  return (
    <div className="detail-remove">
      <button type="button" className="button button--danger" onClick={() => void remove()}>
        {t('gameDetail.removeFromLibrary')}
      </button>
      {error && (
        <p className="field-error" role="alert">
          {error}
        </p>
      )}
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

  useEffect(() => {
    if (!entry) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [entry, onClose]);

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
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()} data-testid="game-detail-backdrop">
      <div className="modal game-detail" role="dialog" aria-modal="true" aria-labelledby="game-detail-title" data-testid="game-detail">
        <button type="button" className="icon-button modal__close" aria-label={t('gameDetail.modal.closeAria')} onClick={onClose}>
          ×
        </button>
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
        <GameDetailLaunchSources entry={entry} onChanged={refresh} />
        <GameDetailRemoveEntry entry={entry} onChanged={refresh} onClose={onClose} />
      </div>
    </div>
  );
}

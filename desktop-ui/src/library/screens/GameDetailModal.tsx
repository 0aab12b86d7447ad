import { useEffect, useState } from 'react';

import { abortLaunchForGame, launchLibraryEntry, LaunchInProgressError, type LaunchOptions } from '../../launch/launchGame';
import { canLaunch, getDefaultLaunchSource, getLaunchErrorWithHint, trimInvokePath } from '../launchSources';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { formatRecentActivitySubtitle } from '../recentActivity';
import { api, getApiErrorMessage, useQueryClientLike } from '../shellDeps';
import { getStoreInstallAwareLaunchAction } from '../storeExecutables';
import type { LaunchSource, LibraryEntry } from '../types';
import { LibraryArtworkImage, useGameArtworkDisplay } from './ArtworkImage';
import { RELAUNCH_QUESTION } from './launchFromCard';

const KIND_NAMES: Record<string, string> = {
  STEAM: 'Steam',
  EPIC: 'Epic Games',
  GOG: 'GOG',
  XBOX: 'Xbox',
  EA: 'EA',
  UBISOFT: 'Ubisoft',
  LOCAL_FILE: 'Local',
  QUILLMAR_SEED: 'Catalog',
};

const isSteamOrEpic = (s: LaunchSource) => s.kind === 'STEAM' || s.kind === 'EPIC';

function PathEditor({ source, onChanged }: { source: LaunchSource; onChanged: () => void }) {
  const stored = trimInvokePath(source.executablePath) ?? '';
  const [value, setValue] = useState(stored);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setValue(stored), [stored]);
  const save = async (path: string, failure: string) => {
    setError(null);
    try {
      await api.patch(`/library/launch-sources/${encodeURIComponent(source.id)}/executable-path`, { executablePath: path });
      onChanged();
    } catch (e) {
      setError(getApiErrorMessage(e, failure));
    }
  };
  const local = source.kind === 'LOCAL_FILE';
  return (
    <div className="path-editor">
      <label>
        .exe file (session tracking)
        <input
          value={value}
          placeholder={local ? 'Required .exe path' : 'C:\\Games\\Example\\game.exe'}
          onChange={(e) => setValue(e.target.value)}
        />
      </label>
      <button type="button" disabled={value.trim() === stored} onClick={() => void save(value.trim(), 'Could not save.')}>
        Save path
      </button>
      {!local && (
        <button type="button" disabled={!stored} onClick={() => void save('', 'Could not remove path.')}>
          Remove path
        </button>
      )}
      {!stored && !local && (
        <span className="note">
          {source.kind === 'XBOX'
            ? 'no saved path'
            : 'not in database. Quillmar will try local .exe detection on launch (store client)'}
        </span>
      )}
      {error && <p role="alert">{error}</p>}
    </div>
  );
}

function LocalLaunchOptions({ source, onChanged }: { source: LaunchSource; onChanged: () => void }) {
  const [args, setArgs] = useState(source.launchArgs ?? '');
  const [dir, setDir] = useState(source.workingDir ?? '');
  const [error, setError] = useState<string | null>(null);
  const changed = args.trim() !== (source.launchArgs ?? '').trim() || dir.trim() !== (source.workingDir ?? '').trim();
  return (
    <div className="local-options">
      <label>
        Arguments <input value={args} onChange={(e) => setArgs(e.target.value)} />
      </label>
      <label>
        Working directory <input value={dir} onChange={(e) => setDir(e.target.value)} />
      </label>
      <button
        type="button"
        disabled={!changed}
        onClick={async () => {
          try {
            await api.patch(`/library/launch-sources/${encodeURIComponent(source.id)}/local-launch`, {
              launchArgs: args.trim(),
              workingDir: dir.trim(),
            });
            onChanged();
          } catch (e) {
            setError(getApiErrorMessage(e, 'Could not save.'));
          }
        }}
      >
        Save launch options
      </button>
      {error && <p role="alert">{error}</p>}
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
  const queryClient = useQueryClientLike();
  const [action, setAction] = useState<'launch' | 'install' | null>(null);
  const art = useGameArtworkDisplay(entry);
  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: ['games'] });
    void queryClient.invalidateQueries({ queryKey: ['libraryLaunchKind'] });
  };

  useEffect(() => {
    if (!entry) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [entry, onClose]);

  useEffect(() => {
    setAction(null);
    if (!entry || !canLaunch(entry) || entry.launchPreferenceRequired) return;
    let live = true;
    void getStoreInstallAwareLaunchAction(entry).then((a) => live && setAction(a));
    return () => {
      live = false;
    };
  }, [entry]);

  if (!entry) return null;
  const options = launchOpts ?? {
    onLaunchRecorded: (id: string) => {
      void patchLibraryEntryLastLaunched(queryClient, id);
      refresh();
    },
  };
  const defaultSource = getDefaultLaunchSource(entry);
  const storeSources = entry.launchSources.filter(isSteamOrEpic);
  const chooser = storeSources.length > 1;
  const activity = formatRecentActivitySubtitle(entry);

  const setDefault = async (id: string) => {
    try {
      await api.patch(`/library/user-games/${encodeURIComponent(entry.userGameId)}/default-launch`, { launchSourceId: id });
    } finally {
      refresh();
    }
  };

  const play = async () => {
    try {
      await launchLibraryEntry(entry, options);
    } catch (error) {
      if (error instanceof LaunchInProgressError) {
        if (!window.confirm(RELAUNCH_QUESTION)) return;
        abortLaunchForGame(entry.userGameId);
        try {
          await launchLibraryEntry(entry, options);
        } catch (again) {
          window.alert(getLaunchErrorWithHint(again, entry));
        }
        return;
      }
      window.alert(getLaunchErrorWithHint(error, entry));
    }
  };

  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal game-detail" role="dialog" aria-label={entry.title}>
        <h2>{entry.title}</h2>
        <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={entry.title} priority />
        {chooser && (
          <fieldset className={entry.launchPreferenceRequired ? 'highlight' : undefined}>
            <legend>Default launch platform</legend>
            {entry.launchPreferenceRequired && <p>Choose the store used when launching this game quickly from the library.</p>}
            {storeSources.map((s) => (
              <label key={s.id}>
                <input
                  type="radio"
                  name="default-store"
                  checked={entry.defaultLaunchSourceId === s.id}
                  onChange={() => void setDefault(s.id)}
                />
                {KIND_NAMES[s.kind] ?? s.kind}
              </label>
            ))}
          </fieldset>
        )}
        <div className="launch-bar">
          {entry.launchPreferenceRequired ? (
            <p>Pick a default store above to install or launch from there.</p>
          ) : !canLaunch(entry) ? null : action === null ? (
            <>
              <p>Checking whether the game is installed locally…</p>
              <button type="button" disabled>
                …
              </button>
            </>
          ) : action === 'install' ? (
            <>
              <p>No local install found. We will open Steam or Epic to install the game.</p>
              <button type="button" onClick={() => void play()}>
                Install via store
              </button>
            </>
          ) : (
            <>
              <p>You can start the game from the default source.</p>
              <button type="button" onClick={() => void play()}>
                Play
              </button>
            </>
          )}
        </div>
        {activity && (
          <p>
            Last activity: {activity}
          </p>
        )}
        <section className="launch-sources">
          {entry.launchSources.map((s) => (
            <div key={s.id} className="launch-source">
              <strong>{KIND_NAMES[s.kind] ?? s.kind}</strong>
              {defaultSource?.id === s.id && ' (default)'}
              {s.label && <span> {s.label}</span>}
              {defaultSource?.id !== s.id && !(chooser && isSteamOrEpic(s)) && (
                <button type="button" onClick={() => void setDefault(s.id)}>
                  Set as default
                </button>
              )}
              {s.kind !== 'STEAM' && (
                <button
                  type="button"
                  onClick={async () => {
                    try {
                      await api.delete(`/library/launch-sources/${encodeURIComponent(s.id)}`);
                    } finally {
                      refresh();
                    }
                  }}
                >
                  Remove
                </button>
              )}
              {s.kind !== 'QUILLMAR_SEED' && <PathEditor source={s} onChanged={refresh} />}
              {s.kind === 'LOCAL_FILE' && <LocalLaunchOptions source={s} onChanged={refresh} />}
            </div>
          ))}
        </section>
        <button
          type="button"
          className="danger"
          onClick={async () => {
            if (!window.confirm('Remove this game from your library?')) return;
            try {
              await api.delete(`/library/user-games/${encodeURIComponent(entry.userGameId)}`);
              refresh();
              onClose();
            } catch {
              refresh();
            }
          }}
        >
          Remove from library
        </button>
      </div>
    </div>
  );
}

// The launch sources of one game in the detail dialog: each source with its default badge, the
// executable path the shell watches, the launch options of a local file, and removal.
import { useEffect, useState } from 'react';

import type { LaunchSource, LibraryEntry } from '../../api/libraryEntry';
import { ErrorLine, TextField } from '../../components/Field';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/gameDetail';
import { getDefaultLaunchSource, isSteamOrEpicSource, trimInvokePath } from '../launchSources';
import { removeLaunchSource, saveExecutablePath, saveLocalLaunchOptions, setDefaultLaunchSource } from '../libraryEdits';
import { LIBRARY_FIELD } from './formParts';
import { kindDisplayName } from './storeNames';
import { useServiceChange } from './useServiceChange';
import './LaunchSourcesSection.css';

type Refresh = () => void;

function PathEditor({ source, onChanged }: { source: LaunchSource; onChanged: Refresh }) {
  const { t } = useTranslation();
  const stored = trimInvokePath(source.executablePath) ?? '';
  const [value, setValue] = useState(stored);
  const change = useServiceChange();
  useEffect(() => setValue(stored), [stored]);
  const save = async (path: string, failureKey: string) => {
    if (await change.run(() => saveExecutablePath(source.id, path), failureKey)) onChanged();
  };
  const local = source.kind === 'LOCAL_FILE';
  return (
    <div className="source-field">
      <TextField
        classes={LIBRARY_FIELD}
        label={t('gameDetail.exeTrackingLabel')}
        value={value}
        placeholder={local ? t('gameDetail.pathRequired') : t('gameDetail.pathOptional')}
        onChange={setValue}
      />
      <div className="source-field__actions">
        <button type="button" className="button button--small" disabled={change.busy || value.trim() === stored} onClick={() => void save(value.trim(), 'gameDetail.saveFailed')}>
          {t('gameDetail.savePath')}
        </button>
        {!local && (
          <button type="button" className="button button--small button--ghost" disabled={change.busy || !stored} onClick={() => void save('', 'gameDetail.removePathFailed')}>
            {t('gameDetail.removePath')}
          </button>
        )}
        {!stored && !local && (
          <span className="note">{source.kind === 'XBOX' ? t('gameDetail.noSavedPath') : t('gameDetail.notInDb')}</span>
        )}
      </div>
      <ErrorLine className="field-error" text={change.error} />
    </div>
  );
}

function LocalLaunchOptions({ source, onChanged }: { source: LaunchSource; onChanged: Refresh }) {
  const { t } = useTranslation();
  const storedArgs = (source.launchArgs ?? '').trim();
  const storedDir = (source.workingDir ?? '').trim();
  const [args, setArgs] = useState(storedArgs);
  const [dir, setDir] = useState(storedDir);
  const change = useServiceChange();
  useEffect(() => setArgs(storedArgs), [storedArgs]);
  useEffect(() => setDir(storedDir), [storedDir]);
  const changed = args.trim() !== storedArgs || dir.trim() !== storedDir;
  const save = async () => {
    if (await change.run(() => saveLocalLaunchOptions(source.id, { launchArgs: args.trim(), workingDir: dir.trim() }))) onChanged();
  };
  return (
    <div className="source-field">
      <p className="source-field__heading">{t('gameDetail.launchOptions')}</p>
      <p className="note">{t('gameDetail.launchOptionsHint')}</p>
      <TextField classes={LIBRARY_FIELD} label={t('gameDetail.arguments')} value={args} placeholder={t('gameDetail.argsPlaceholder')} onChange={setArgs} />
      <TextField classes={LIBRARY_FIELD} label={t('gameDetail.workingDir')} value={dir} placeholder={t('gameDetail.workingDirPlaceholder')} onChange={setDir} />
      <div className="source-field__actions">
        <button type="button" className="button button--small" disabled={!changed} onClick={() => void save()}>
          {t('gameDetail.saveLaunchOptions')}
        </button>
      </div>
      <ErrorLine className="field-error" text={change.error} />
    </div>
  );
}

export function LaunchSourcesSection({ entry, onChanged }: { entry: LibraryEntry; onChanged: Refresh }) {
  const { t } = useTranslation();
  const defaultSource = getDefaultLaunchSource(entry);
  const chooser = entry.launchSources.filter(isSteamOrEpicSource).length > 1;
  const change = useServiceChange();
  // The source of the last action; its failure is shown under it.
  const [actedOn, setActedOn] = useState<string | null>(null);
  const act = async (sourceId: string, request: () => Promise<unknown>) => {
    setActedOn(sourceId);
    await change.run(request);
    onChanged();
  };
  const setDefault = (id: string) => act(id, () => setDefaultLaunchSource(entry.userGameId, id));
  const remove = (id: string) => act(id, () => removeLaunchSource(id));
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
              {!isDefault && !(chooser && isSteamOrEpicSource(s)) && (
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
            <ErrorLine className="field-error" text={actedOn === s.id ? change.error : null} />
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

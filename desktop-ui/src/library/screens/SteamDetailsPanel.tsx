// The Steam store part of the detail dialog: description, facts, the player's Steam statistics,
// genres and features. Games without a Steam id show what the entry itself knows.
import type { ReactNode } from 'react';

import type { LibraryEntry } from '../../api/libraryEntry';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/gameDetail';
import { useSteamAppDetails } from '../queries';
import { formatPlaytime } from '../recentActivity';
import { UNKEYED_TEXTS } from '../texts';
import './SteamDetailsPanel.css';

const joinList = (v: string[] | string | null | undefined) => (Array.isArray(v) ? v.filter(Boolean).join(', ') : (v ?? '').trim());
const names = (v: (string | { description?: string })[] | null | undefined) =>
  (v ?? []).map((x) => (typeof x === 'string' ? x : (x?.description ?? ''))).filter(Boolean);
const splitList = (v: string | null | undefined) => (v ?? '').split(',').map((s) => s.trim()).filter(Boolean);

export function metacriticTone(score: number): 'good' | 'mixed' | 'bad' {
  return score >= 75 ? 'good' : score >= 50 ? 'mixed' : 'bad';
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </>
  );
}

function Stat({ label, value }: { label: string; value: string }) {
  return (
    <div className="stat">
      <span className="stat__label">{label}</span>
      <span className="stat__value">{value}</span>
    </div>
  );
}

function TagRow({ label, tags, tagClass }: { label: string; tags: string[]; tagClass: string }) {
  if (tags.length === 0) return null;
  return (
    <div className="tag-row">
      <span className="tag-row__label">{label}</span>
      {tags.map((tag) => (
        <span key={tag} className={tagClass}>
          {tag}
        </span>
      ))}
    </div>
  );
}

export function SteamDetailsPanel({ entry }: { entry: LibraryEntry }) {
  const { t } = useTranslation();
  const id = entry.steamAppId;
  const query = useSteamAppDetails(id);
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
        {developers && <Fact label={t('gameDetail.modal.developer')}>{developers}</Fact>}
        {publishers && <Fact label={t('gameDetail.modal.publisher')}>{publishers}</Fact>}
        {release && <Fact label={t('gameDetail.modal.release')}>{release}</Fact>}
        {(entry.storeMaxPlayers ?? 0) > 0 && (
          <Fact label={t('gameDetail.modal.playersStore')}>{t('gameDetail.modal.playersUpTo', { count: entry.storeMaxPlayers ?? 0 })}</Fact>
        )}
        {typeof score === 'number' && (
          <Fact label={t('gameDetail.modal.metacritic')}>
            <span className={`score-badge score-badge--${metacriticTone(score)}`}>{score}</span>
          </Fact>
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
      <TagRow label={UNKEYED_TEXTS.genres} tags={genres} tagClass="tag" />
      <TagRow label={UNKEYED_TEXTS.featuresSteam} tags={features} tagClass="tag tag--muted" />
    </section>
  );
}

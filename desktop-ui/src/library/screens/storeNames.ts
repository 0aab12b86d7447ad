// Display names of the stores and launch-source kinds, from the text table.
import { translate } from '../../i18n/translate';

const KIND_KEYS: Record<string, string> = {
  STEAM: 'platforms.storeSteam',
  EPIC: 'platforms.storeEpic',
  GOG: 'platforms.storeGog',
  XBOX: 'platforms.storeXbox',
  EA: 'platforms.storeEa',
  UBISOFT: 'platforms.storeUbisoft',
  LOCAL_FILE: 'platforms.storeLocal',
  QUILLMAR_SEED: 'platforms.storeCatalog',
};

export function kindDisplayName(kind: string): string {
  const key = KIND_KEYS[kind];
  return key ? translate(key) : kind;
}

/** The stores an entry is linked to, by the ids it carries. */
export function entryStoreNames(e: {
  steamAppId: number | null;
  epicCatalogId: string | null;
  gogProductId: number | null;
  xboxTitleId: string | null;
  eaProductId?: string | null;
  ubisoftSpaceId?: string | null;
}): string[] {
  const names: string[] = [];
  if (e.steamAppId != null) names.push(kindDisplayName('STEAM'));
  if (e.epicCatalogId != null) names.push(kindDisplayName('EPIC'));
  if (e.gogProductId != null) names.push(kindDisplayName('GOG'));
  if (e.xboxTitleId != null) names.push(kindDisplayName('XBOX'));
  if (e.eaProductId != null) names.push(kindDisplayName('EA'));
  if (e.ubisoftSpaceId != null) names.push(kindDisplayName('UBISOFT'));
  return names;
}

// Display names of the stores and launch-source kinds, from the text table.
import type { LibraryEntry } from '../../api/libraryEntry';
import '../../i18n/texts/platforms';
import { translate } from '../../i18n/translate';
import { STORE_ID_MEMBERS, STORE_KINDS, type StoreIdMember } from '../types';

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
export function entryStoreNames(e: { [K in StoreIdMember]?: LibraryEntry[K] }): string[] {
  return STORE_KINDS.filter((kind) => e[STORE_ID_MEMBERS[kind]] != null).map(kindDisplayName);
}

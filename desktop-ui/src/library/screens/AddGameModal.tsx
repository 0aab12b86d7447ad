import { useEffect, useRef, useState } from 'react';

import { usePlatformMutations, type PlatformStatus } from '../platformMutations';
import { usePlatformStatuses } from '../queries';

// The manual tab is built but not offered.
export const MANUAL_GAMES_ENABLED = false;

function linkedStores(statuses: readonly PlatformStatus[] | undefined): boolean {
  return (statuses ?? []).some((s) => (s.platform === 'steam' || s.platform === 'epic') && s.linked);
}

export function AddGameModal({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [tab, setTab] = useState<'steam' | 'epic'>('steam');
  const [message, setMessage] = useState<string | null>(null);
  const { syncSteam, syncPlatform, pending } = usePlatformMutations();
  const statuses = usePlatformStatuses({ enabled: open, refetchInterval: open ? 5000 : undefined });
  const firstReading = useRef<boolean | null>(null);

  useEffect(() => {
    if (!open) return;
    setTab('steam');
    setMessage(null);
    firstReading.current = null;
  }, [open]);

  // Linking happens in a sign-in window; once a store shows up as linked the dialog has done its job.
  useEffect(() => {
    if (!open || !statuses.data) return;
    const linked = linkedStores(statuses.data);
    if (firstReading.current === null) firstReading.current = linked;
    else if (!firstReading.current && linked) onClose();
  }, [open, statuses.data, onClose]);

  if (!open) return null;
  const sync = async () => {
    const r = tab === 'steam' ? await syncSteam() : await syncPlatform('epic');
    setMessage(r.message);
  };
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal add-game" role="dialog" aria-label="Add games">
        <div role="tablist">
          <button type="button" role="tab" aria-selected={tab === 'steam'} onClick={() => setTab('steam')}>
            Steam
          </button>
          <button type="button" role="tab" aria-selected={tab === 'epic'} onClick={() => setTab('epic')}>
            Epic
          </button>
        </div>
        <div role="tabpanel">
          <button type="button" disabled={pending !== null} onClick={() => void sync()}>
            Sync library
          </button>
          {message && <p role="status">{message}</p>}
        </div>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { markAuthSessionReady } from '../../api';
import { translate } from '../../i18n/translate';
import { installFakeApi, json } from '../../testing/fakeApi';
import { entry, source } from '../testFixtures';
import { GameDetailModal } from './GameDetailModal';
import { metacriticTone } from './SteamDetailsPanel';

let steamApp: unknown = null;
// When set, changes fail with this answer of the service.
let failure: { status: number; data: unknown } | null = null;

beforeEach(() => {
  // Steam details come from the one GET; every change fails with `failure` when it is set.
  installFakeApi({
    fallback: (req) => (req.method === 'GET' ? json(200, steamApp) : failure ? json(failure.status, failure.data) : json(200, null)),
  });
  markAuthSessionReady();
});

afterEach(() => {
  cleanup();
  steamApp = null;
  failure = null;
});

function show(e: ReturnType<typeof entry>) {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <GameDetailModal entry={e} onClose={() => {}} />
    </QueryClientProvider>,
  );
}

/** A game with Steam as its default store, Epic as the other, and a local file. */
const twoStores = (over: Parameters<typeof entry>[0] = {}) =>
  entry({
    epicCatalogId: 'ns:item',
    defaultLaunchSourceId: 'steam',
    launchSources: [
      source({ id: 'steam', kind: 'STEAM', isDefault: true }),
      source({ id: 'epic', kind: 'EPIC', isDefault: false }),
      source({ id: 'local', kind: 'LOCAL_FILE', executablePath: 'C:\\g.exe', isDefault: false }),
    ],
    ...over,
  });

describe('game detail dialog', () => {
  it('the store chooser covers Steam and Epic; other sources keep "Set as default"; Steam cannot be removed', () => {
    show(twoStores({ steamAppId: null }));
    expect(screen.getAllByRole('radio')).toHaveLength(2);
    const blocks = screen.getAllByTestId('launch-source');
    const buttons = (i: number) => within(blocks[i]).queryAllByRole('button').map((b) => b.textContent);
    expect(buttons(0)).not.toContain(translate('gameDetail.setAsDefault'));
    expect(buttons(0)).not.toContain(translate('gameDetail.removeSource'));
    expect(buttons(1)).not.toContain(translate('gameDetail.setAsDefault'));
    expect(buttons(1)).toContain(translate('gameDetail.removeSource'));
    expect(buttons(2)).toEqual(expect.arrayContaining([translate('gameDetail.setAsDefault'), translate('gameDetail.removeSource')]));
    // Only store sources other than Xbox get the note about detection on launch.
    expect(within(blocks[1]).getByText(translate('gameDetail.notInDb'))).toBeTruthy();
    expect(within(blocks[2]).queryByText(translate('gameDetail.notInDb'))).toBeNull();
  });

  it.each([
    ['choosing the default store', { status: 409, data: { message: 'Source is gone.' } }, 'Source is gone.', () => fireEvent.click(screen.getAllByRole('radio')[1])],
    ['removing a source', { status: 500, data: null }, translate('gameDetail.saveFailed'), (blocks: HTMLElement[]) =>
      fireEvent.click(within(blocks[2]).getByRole('button', { name: translate('gameDetail.removeSource') }))],
    ['setting a default', { status: 400, data: { message: 'Not allowed.' } }, 'Not allowed.', (blocks: HTMLElement[]) =>
      fireEvent.click(within(blocks[2]).getByRole('button', { name: translate('gameDetail.setAsDefault') }))],
  ])('a failure of %s is shown', async (_name, answer, text, act) => {
    failure = answer;
    show(twoStores());
    act(screen.getAllByTestId('launch-source'));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });

  it('shows the Steam statistics with a progress only when there are achievements', async () => {
    steamApp = { shortDescription: 'Space.', playtimeForeverMinutes: 61, playtime2WeeksMinutes: 0, achievementsUnlocked: 0, achievementsTotal: 0, metacriticScore: 74 };
    show(entry({ steamAppId: 10, launchSources: [source({ kind: 'STEAM' })] }));
    const panel = await screen.findByTestId('steam-details');
    expect(within(panel).getByText('Space.')).toBeTruthy();
    expect(within(panel).getByText('1h 1m')).toBeTruthy();
    expect(within(panel).getByText('0 / 0')).toBeTruthy();
    expect(within(panel).getByText('74').className).toContain('score-badge--mixed');
    const progress = within(panel).getByText(translate('gameDetail.modal.progress')).nextSibling;
    expect(progress?.textContent).toBe('-');
  });

  it.each([
    [75, 'good'],
    [74, 'mixed'],
    [50, 'mixed'],
    [49, 'bad'],
  ] as const)('a Metacritic score of %i is %s', (score, tone) => expect(metacriticTone(score)).toBe(tone));
});

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';

import { markAuthSessionReady } from '../../api';
import { installFakeApi, json, type FakeApi } from '../../testing/fakeApi';

import type { LibraryEntry } from '../../api/libraryEntry';
import { entry, source } from '../testFixtures';
import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';
import { RecentGamesPanel } from './RecentGamesPanel';

let service: FakeApi;
beforeEach(() => {
  markAuthSessionReady();
  service = installFakeApi();
  service.on('GET /platforms/status', () => json(200, []));
});

afterEach(() => {
  cleanup();
  removeFakeShell();
});

const HOUR = 3600_000;
const NOW = Date.now();

// A Steam game; `installedPath` makes it known to be installed from stored data alone.
function steamGame(i: number, { installedPath = false, hoursAgo }: { installedPath?: boolean; hoursAgo?: number } = {}): LibraryEntry {
  return entry({
    userGameId: `ug-${i}`,
    title: `Game ${String(i).padStart(2, '0')}`,
    steamAppId: 100 + i,
    lastLaunchedAt: hoursAgo === undefined ? null : new Date(NOW - hoursAgo * HOUR).toISOString(),
    launchSources: [source({ id: `s-${i}`, executablePath: installedPath ? `C:\\Steam\\${i}.exe` : null })],
  });
}

function show(games: LibraryEntry[], compact = false) {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <RecentGamesPanel games={games} loading={false} onOpenDetails={() => {}} onAddGames={() => {}} compact={compact} />
    </QueryClientProvider>,
  );
}

const shownTitles = () => screen.getAllByTestId('recent-card').map((c) => c.querySelector('.recent-card__title')?.textContent);

it('shows installed games once each, most recent first, cut to 12, with those the shell confirms among the others', async () => {
  // 14 games with a stored path, one listed twice; of 60 without one, the shell finds game 70.
  const known = Array.from({ length: 14 }, (_, i) => steamGame(i, { installedPath: true, hoursAgo: i + 1 }));
  const others = Array.from({ length: 60 }, (_, i) => steamGame(20 + i, { hoursAgo: i === 50 ? 0.5 : 100 + i }));
  const asked: number[] = [];
  installFakeShell((cmd, args) => {
    if (cmd === 'is_existing_file_path') return true;
    if (cmd === 'resolve_steam_app_executable') {
      asked.push(args.steamAppId as number);
      return args.steamAppId === 170 ? 'C:\\Steam\\70.exe' : null;
    }
    return null;
  });
  show([...known, known[3], ...others]);
  await screen.findByText('Game 70');
  expect(shownTitles()).toEqual(['Game 70', ...known.slice(0, 11).map((g) => g.title)]);
  // The shell was asked about the 48 most recent of the games not known to be installed only (the
  // shown card of game 70 asks once more, for its launch action).
  expect(new Set(asked).size).toBe(48);
  expect(asked).toContain(170);
  expect(asked).not.toContain(100 + 20 + 59);
});

it.each([
  ['nothing installed', () => null, 'No games with a detected local install yet, or nothing launched from the launcher recently.', true],
  ['install checks still running', () => new Promise(() => {}), 'Checking installs…', false],
])('%s: says so', async (_name, answer, text, addTile) => {
  installFakeShell(answer);
  show([steamGame(1, { hoursAgo: 1 })]);
  expect(await screen.findByText(text)).toBeTruthy();
  expect(screen.queryAllByTestId('recent-card')).toHaveLength(0);
  expect(screen.queryByTestId('recent-add-games') !== null).toBe(addTile);
});

// The tile offers to link a store: with both linked there is none left to link.
it.each([
  ['no store linked', [], true],
  ['Steam linked', [{ platform: 'steam', linked: true }, { platform: 'epic', linked: false }], true],
  ['Steam and Epic linked', [{ platform: 'steam', linked: true }, { platform: 'epic', linked: true }], false],
])('the "Add games" tile with %s (%j) shows: %s', async (_n, statuses, tile) => {
  service.on('GET /platforms/status', () => json(200, statuses));
  installFakeShell(() => null);
  show([steamGame(1, { installedPath: true, hoursAgo: 1 })]);
  await screen.findByText('Game 01');
  await waitFor(() => expect(service.count('GET /platforms/status')).toBe(1));
  await act(async () => {});
  expect(screen.queryByTestId('recent-add-games') !== null).toBe(tile);
});

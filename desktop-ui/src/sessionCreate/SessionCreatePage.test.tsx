import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { json } from '../testing/fakeApi';
import { translate } from '../i18n/translate';
import { pageRouter } from '../navigation/navigate';
import { advance, fakeApiForEachTest } from '../social/testing';
import { emptyWeekGrid } from '../time/zones';
import { DRAFT_STORAGE_ITEM } from './draft';
import { SessionCreatePage } from './SessionCreatePage';

const connectDiscord = vi.hoisted(() => vi.fn());
vi.mock('../oauth/links', () => ({ connectDiscordSessionInvites: connectDiscord }));

// Wednesday 3 January 2024, 12:00 UTC.
const NOW = new Date('2024-01-03T12:00:00Z');
const fake = fakeApiForEachTest({ now: NOW });

beforeEach(() => {
  sessionStorage.clear();
  window.history.replaceState(null, '', '/sessions/new/');
  fake.on('GET /friends', () => json(200, { friends: [], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '0' }));
  fake.on('GET /games', () => json(200, [{ userGameId: 'ug1', gameId: 'g1', title: 'Valheim' }], { 'x-library-total': '1' }));
  // Nothing played yet: the range falls back to Friday 18:00 to 21:00.
  fake.on('GET /telemetry/weekly-activity', () =>
    json(200, { layers: [{ userId: 'me', included: true, grid: emptyWeekGrid(), totalMinutes: 0 }], sweetSpot: null }),
  );
});

afterEach(() => {
  connectDiscord.mockReset();
  vi.restoreAllMocks();
});

const settle = () => advance(50);

/** The page as it opens after a Discord connect, with the draft saved `ageMs` before now. */
const returnFromDiscordConnect = (snapshot: Record<string, unknown>, ageMs = 60_000) => {
  sessionStorage.setItem(DRAFT_STORAGE_ITEM, JSON.stringify({ mode: 'classic', savedAt: NOW.getTime() - ageMs, reason: 'discord_oauth', snapshot }));
  window.history.replaceState(null, '', '/sessions/new/?discordLinked=1');
};

const renderPage = (zone = 'America/Los_Angeles', props: { mode?: 'classic' | 'shortlist'; initialGameId?: string } = {}) => {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <SessionCreatePage viewer={{ id: 'me', activityTimezone: zone }} initialGameId={props.initialGameId ?? 'g1'} mode={props.mode} />
    </QueryClientProvider>,
  );
};

describe('session creation page', () => {
  it('posts the Friday 18:00 fallback range in the user zone as the exact UTC instant and opens the session', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    fake.on('POST /sessions', () => json(201, { id: 's-new' }));
    renderPage('America/Los_Angeles');
    await settle();
    expect(screen.getByRole('button', { name: 'Create session for Valheim' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    const post = fake.seen.find((r) => r.method === 'POST' && r.url.pathname === '/sessions');
    expect(post?.body).toMatchObject({
      gameId: 'g1',
      scheduledAt: '2024-01-06T02:00:00.000Z',
      title: null,
      participantUserIds: [],
      recurrence: 'NONE',
      occurrences: 1,
    });
    expect(replace).toHaveBeenCalledWith('/sessions/#session-s-new');
  });

  it('opens the new session even where the browser refuses session storage', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    vi.spyOn(window, 'sessionStorage', 'get').mockImplementation(() => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    });
    fake.on('POST /sessions', () => json(201, { id: 's-new' }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(replace).toHaveBeenCalledWith('/sessions/#session-s-new');
  });

  it('stays on the page with the failure text when the channel post failed', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    fake.on('POST /sessions', () => json(201, { id: 's-new', discordChannelPost: 'failed', discordChannelPostError: ' Missing Access ' }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toMatch(/^Session was saved\. Discord channel post did not go through: Missing Access\./);
    expect(replace).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Create session for Valheim' })).toBeTruthy();
  });

  it('shows the service message when creating fails, else the fallback', async () => {
    fake.on('POST /sessions', () => json(400, { message: 'Too far ahead' }), () => json(500, {}));
    renderPage();
    await settle();
    const create = screen.getByRole('button', { name: 'Create session for Valheim' });
    fireEvent.click(create);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Too far ahead');
    fireEvent.click(create);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Could not create session. Check game, friends, and date.');
  });

  it('restores the draft after a Discord connect and tidies the URL', async () => {
    returnFromDiscordConnect({ title: 'Saved name', hostNotes: 'Bring snacks' });
    renderPage();
    await settle();
    expect((screen.getByLabelText('Name (optional)') as HTMLInputElement).value).toBe('Saved name');
    expect(screen.getByText('Discord connected. You can create the session when ready.')).toBeTruthy();
    expect(window.location.search).toBe('');
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM)).toBeNull();
  });

  it('keeps the start restored from the draft when the heatmap range arrives, until the range changes', async () => {
    fake.on('POST /sessions', () => json(201, { id: 's1', discordChannelPost: 'failed' }));
    returnFromDiscordConnect({ scheduledAt: '2024-01-10T20:30' });
    renderPage('America/Los_Angeles');
    await settle();
    expect(screen.getByText(/^Selected range: Fri 18:00 - Fri 21:00\.$/)).toBeTruthy();
    const create = screen.getByRole('button', { name: 'Create session for Valheim' });
    fireEvent.click(create);
    await settle();
    expect(posted()[0]?.body).toMatchObject({ scheduledAt: '2024-01-11T04:30:00.000Z' });
    // A range the user picks afterwards sets the start again: Friday 19:00 in Los Angeles.
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '19' } });
    fireEvent.click(create);
    await settle();
    expect(posted()[1]?.body).toMatchObject({ scheduledAt: '2024-01-06T03:00:00.000Z' });
  });

  it('never restores a start earlier than the moment the page opened', async () => {
    fake.on('POST /sessions', () => json(201, { id: 's1', discordChannelPost: 'failed' }));
    returnFromDiscordConnect({ scheduledAt: '2024-01-01T20:30' });
    renderPage('UTC');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(posted()[0]?.body).toMatchObject({ scheduledAt: '2024-01-03T12:00:00.000Z' });
  });

  it('says nobody is a friend only once the friends have loaded', async () => {
    renderPage();
    const step = () => screen.getByRole('region', { name: '1. Who are you playing with?' });
    expect(step().textContent).toContain('Loading…');
    expect(step().textContent).not.toContain('You have no friends yet.');
    await settle();
    expect(step().textContent).toContain('You have no friends yet. Add by email.');
  });

  describe('occurrences of a recurring session', () => {
    const occurrences = () => screen.getByLabelText('Occurrences') as HTMLInputElement;
    const recurring = async () => {
      fake.on('POST /sessions', () => json(201, { id: 's1', discordChannelPost: 'failed' }));
      renderPage();
      await settle();
      fireEvent.change(screen.getByLabelText('Recurrence'), { target: { value: 'WEEKLY' } });
    };
    const created = async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
      await settle();
      return fake.seen.find((r) => r.method === 'POST')?.body;
    };

    // One key at a time, as a user types over a selected count: each key lands after what the box shows.
    const type = (text: string) => {
      fireEvent.change(occurrences(), { target: { value: text.slice(0, 1) } });
      for (const key of text.slice(1)) fireEvent.change(occurrences(), { target: { value: occurrences().value + key } });
    };

    it.each([
      ['10', 10],
      ['12', 12],
      ['70', 52],
      ['', 2],
    ])('typed as %j and left, the box holds %i and the request sends it', async (typed, value) => {
      await recurring();
      type(typed);
      expect(occurrences().value).toBe(typed);
      fireEvent.blur(occurrences());
      expect(occurrences().value).toBe(String(value));
      expect(await created()).toMatchObject({ recurrence: 'WEEKLY', occurrences: value });
    });

    it('clamps a count still being typed when the session is created', async () => {
      await recurring();
      fireEvent.change(occurrences(), { target: { value: '1' } });
      expect(await created()).toMatchObject({ occurrences: 2 });
      expect(occurrences().value).toBe('2');
    });
  });
});

const FRIENDS = [
  { id: 'f1', displayName: 'Bruno Costa', avatarUrl: null },
  { id: 'f2', displayName: 'Chen Wei', avatarUrl: null },
];
const SHARED = [
  { id: 'g2', title: 'Deep Rock Galactic', genre: 'Co-op', coverUrl: null, storeMaxPlayers: 4, steamStoreCategories: [{ id: 38 }] },
  { id: 'g3', title: 'Among Us', genre: 'Party', coverUrl: null },
  { id: 'g4', title: 'Raft', coverUrl: null },
  { id: 'g5', title: 'Terraria', coverUrl: null },
  { id: 'g6', title: 'Valheim', coverUrl: null },
  { id: 'g7', title: 'Lethal Company', coverUrl: null },
];
const posted = () => fake.seen.filter((r) => r.method === 'POST' && r.url.pathname === '/sessions');
const withFriends = () =>
  fake.on('GET /friends', () => json(200, { friends: FRIENDS, pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '2' }));
const discordState = (linked: boolean) => {
  fake.on('GET /discord/configured', () => json(200, { configured: true }));
  fake.on('GET /discord/status', () => json(200, { linked }));
  fake.on('GET /discord/saved-channels', () =>
    json(200, [{ id: 's1', guildId: 'gd1', channelId: 'c9', guildName: 'Night Owls', channelName: 'raids' }]),
  );
  fake.on('GET /discord/guilds', () =>
    json(200, [
      { id: 'gd1', name: 'Night Owls', botPresent: true },
      { id: 'gd2', name: 'Work', botPresent: false },
    ]),
  );
  fake.on('GET /discord/guilds/gd1/channels', () => json(200, [{ id: 'c1', name: 'general' }, { id: 'c9', name: 'raids' }]));
};

describe('choosing friends and games', () => {
  it('notices a library game the group does not share and refuses to create it', async () => {
    withFriends();
    fake.on('POST /games/shared', () => json(200, SHARED.slice(0, 2)));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Add Bruno Costa as participant' }));
    await settle();
    expect(fake.seen.find((r) => r.url.pathname === '/games/shared')?.body).toEqual({ participantUserIds: ['f1'] });
    expect(screen.getByRole('note').textContent).toBe(
      'Valheim is in your library but not shared with everyone you invited. Pick a title from the group list below, or remove friends to plan solo with your own pick.',
    );
    expect(screen.getByText('Shared with 1 friend: 2 titles')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      'Selected game is not shared with all invited friends. Pick a title from the group list.',
    );
    expect(posted()).toHaveLength(0);

    // Picking a shared tile fills the blank name; picking it again clears the choice.
    fireEvent.click(screen.getByRole('button', { name: 'Select Deep Rock Galactic' }));
    expect((screen.getByLabelText('Name (optional)') as HTMLInputElement).value).toBe('Deep Rock Galactic');
    expect(screen.getByText('Selected · Deep Rock Galactic')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Deselect Deep Rock Galactic' }));
    expect(screen.getByRole('button', { name: 'Create session' })).toBeTruthy();
  });

  it('lists the whole library for a solo session and creates it with nobody invited', async () => {
    fake.on('POST /sessions', () => json(201, { id: 's-solo' }));
    vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    renderPage('UTC', { initialGameId: '' });
    await settle();
    const solo = screen.getByLabelText('Game (without selecting friends)') as HTMLSelectElement;
    expect(Array.from(solo.options).map((o) => o.textContent)).toEqual([translate('common.select'), 'Valheim']);
    fireEvent.change(solo, { target: { value: 'g1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(posted()[0].body).toMatchObject({ gameId: 'g1', participantUserIds: [], title: 'Valheim', scheduledAt: '2024-01-05T18:00:00.000Z' });
  });

  it('sets the range from two clicks in one row and moves the start to that weekday', async () => {
    fake.on('POST /sessions', () => json(201, { id: 's1', discordChannelPost: 'failed' }));
    renderPage('UTC');
    await settle();
    const cell = (day: string, hour: number) => screen.getByTitle(new RegExp(`^${day} ${String(hour).padStart(2, '0')}:00`));
    fireEvent.click(cell('Sat', 21));
    fireEvent.click(cell('Sun', 10)); // another row: a new anchor
    fireEvent.click(cell('Sun', 8));
    expect(screen.getByText(/^Selected range:/).textContent).toBe('Selected range: Sun 08:00 - Sun 11:00.');
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(posted()[0].body).toMatchObject({ scheduledAt: '2024-01-07T08:00:00.000Z' });
  });
});

describe('shortlist mode', () => {
  it('suggests, caps the shortlist at five and posts the first pick as the game', async () => {
    withFriends();
    fake.on('POST /games/shared', () => json(200, SHARED));
    fake.on('POST /sessions', () => json(201, { id: 's-short' }));
    vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    renderPage('UTC', { mode: 'shortlist' });
    await settle();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Session with shortlist');
    expect(screen.getByText('Select friends above to load shared titles.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create session with shortlist' }));
    expect(screen.getByRole('alert').textContent).toBe('Select at least one friend.');

    fireEvent.click(screen.getByRole('button', { name: 'Add Chen Wei as participant' }));
    await settle();
    const tiles = screen.getAllByRole('button', { name: /to shortlist$/ });
    // Deep Rock Galactic (4 players, online co-op) leads; the rest by title.
    expect(tiles.map((b) => b.getAttribute('aria-label'))).toEqual([
      'Add Deep Rock Galactic to shortlist',
      'Add Among Us to shortlist',
      'Add Lethal Company to shortlist',
      'Add Raft to shortlist',
      'Add Terraria to shortlist',
      'Add Valheim to shortlist',
    ]);
    expect(screen.getByText('Suggested')).toBeTruthy();
    for (const title of ['Terraria', 'Among Us', 'Raft', 'Valheim', 'Lethal Company', 'Deep Rock Galactic']) {
      fireEvent.click(screen.getByRole('button', { name: `Add ${title} to shortlist` }));
    }
    expect(screen.getByText('Selected 5/5 · min. 2 · default title: first on list')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Add Deep Rock Galactic to shortlist' })).toBeTruthy();
    expect(screen.getAllByText('Default title')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Create shortlist session (Terraria + others)' }));
    await settle();
    expect(posted()[0].body).toMatchObject({
      gameId: 'g5',
      candidateGameIds: ['g3', 'g4', 'g5', 'g6', 'g7'],
      participantUserIds: ['f2'],
      discordInviteMode: 'friends',
    });

    // Without friends nothing is shared, and the shortlist empties.
    fireEvent.click(screen.getByRole('button', { name: 'Remove Chen Wei from participants' }));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Add Chen Wei as participant' }));
    await settle();
    expect(screen.getByText('Selected 0/5 · min. 2 · default title: first on list')).toBeTruthy();
  });
});

describe('Discord invites', () => {
  it('posts to a channel: no participants, a server and a channel required', async () => {
    withFriends();
    discordState(true);
    fake.on('POST /sessions', () => json(201, { id: 's-ch' }));
    vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    renderPage('UTC');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Add Bruno Costa as participant' }));
    fireEvent.click(screen.getByLabelText(/^Post on Discord channel/));
    await settle();
    expect(screen.queryByText('1. Who are you playing with?')).toBeNull();
    const server = screen.getByLabelText('Server') as HTMLSelectElement;
    const work = Array.from(server.options).find((o) => o.value === 'gd2')!;
    expect([work.textContent, work.disabled]).toEqual(['Work (add bot)', true]);
    expect((screen.getByLabelText('Channel (required)') as HTMLSelectElement).disabled).toBe(true);
    fireEvent.change(server, { target: { value: 'gd1' } });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    expect(screen.getByRole('alert').textContent).toBe('Select a Discord server and channel.');
    expect(posted()).toHaveLength(0);

    fireEvent.change(screen.getByLabelText('Recent channels'), { target: { value: 's1' } });
    expect((screen.getByLabelText('Channel (required)') as HTMLSelectElement).value).toBe('c9');
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(posted()[0].body).toMatchObject({
      participantUserIds: [],
      discordInviteMode: 'channel',
      discordGuildId: 'gd1',
      discordChannelId: 'c9',
    });

    // Back to DMs: the server and channel are gone.
    fireEvent.click(screen.getByLabelText(/^Invite friends \(DM\)/));
    expect(screen.queryByLabelText('Server')).toBeNull();
    expect(screen.getByText('1. Who are you playing with?')).toBeTruthy();
  });

  it.each([
    ['a link', { ok: true, linked: true, navigatedAway: false }, 'Discord connected. You can create the session when ready.'],
    ['a failure', { ok: false, message: 'Discord sign-in timed out.' }, 'Discord sign-in timed out.'],
    ['no link', { ok: true, linked: false, navigatedAway: false }, 'Discord connection did not complete. Try again.'],
    ['an exception', new Error('boom'), translate('platforms.discordConnectStartFailed')],
  ])('connects Discord from the page: %s', async (_label, outcome, text) => {
    discordState(false);
    if (outcome instanceof Error) connectDiscord.mockRejectedValue(outcome);
    else connectDiscord.mockResolvedValue(outcome);
    returnFromDiscordConnect({ discordInviteMode: 'channel', title: 'Kept' }, 0);
    renderPage('UTC');
    await settle();
    expect(screen.getByText('Connect Discord to send session invites.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: translate('discord.sessionCreate.connect') }));
    await settle();
    expect(connectDiscord).toHaveBeenCalledWith(expect.anything(), '/sessions/new/?discordLinked=1');
    // Outside the shell the page is kept for the browser round trip.
    expect(JSON.parse(sessionStorage.getItem(DRAFT_STORAGE_ITEM) ?? '{}')).toMatchObject({
      mode: 'classic',
      reason: 'discord_oauth',
      snapshot: { title: 'Kept', discordInviteMode: 'channel' },
    });
    expect(screen.getByText(text)).toBeTruthy();
  });

  // A link started here comes back to the address the page left with (discordLinked=1), with
  // the error added; the draft comes back either way.
  it.each([
    ['?discordError=access_denied', ''],
    ['?discordLinked=1&discordError=access_denied', 'Kept'],
  ])('says so when the Discord link failed on the way back (%s)', async (search, title) => {
    returnFromDiscordConnect({ title: 'Kept' });
    window.history.replaceState(null, '', `/sessions/new/${search}`);
    renderPage();
    await settle();
    expect(screen.getByText('Could not connect Discord. Try again or connect from Account.')).toBeTruthy();
    expect(screen.queryByText('Discord connected. You can create the session when ready.')).toBeNull();
    expect((screen.getByLabelText('Name (optional)') as HTMLInputElement).value).toBe(title);
    expect(window.location.search).toBe('');
  });
});

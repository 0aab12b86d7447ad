import { describe, expect, it } from 'vitest';

import {
  hrefFragment,
  hrefToLauncherClientRoute,
  hrefToLauncherTab,
  indexHtmlHref,
  launcherClientRouteHref,
  normalizeAppHref,
  normalizeLauncherPath,
  pathnameToLauncherTab,
} from './hrefs';

describe('normalizeAppHref', () => {
  it.each([
    ['sessions?x=1#a', '/sessions/?x=1#a'],
    ['  /games  ', '/games/'],
    ['/friends/?', '/friends/'],
    ['account#', '/account/'],
    ['/a?b#c?d', '/a/?b#c?d'],
    ['https://example.com/x', 'https://example.com/x'],
    ['mailto:a@b.c', 'mailto:a@b.c'],
    ['', ''],
    ['   ', '   '],
  ])('%j -> %j', (input, out) => expect(normalizeAppHref(input)).toBe(out));
});

describe('indexHtmlHref', () => {
  it.each([
    ['/dashboard', '/dashboard/index.html'],
    ['//sessions//new?gameId=7#top', '/sessions/new/index.html?gameId=7#top'],
    ['/', '/index.html'],
  ])('%j -> %j', (input, out) => expect(indexHtmlHref(input)).toBe(out));
});

describe('launcher paths and tabs', () => {
  it.each([
    ['', '/'],
    ['games', '/games/'],
    ['/games/INDEX.HTML', '/games/'],
    ['/games/index.html/', '/games/'],
    ['/games/extra', '/games/extra/'],
  ])('normalizeLauncherPath(%j) = %j', (input, out) => expect(normalizeLauncherPath(input)).toBe(out));

  it.each([
    ['/games/index.html?x=1#top', 'games'],
    ['/account', 'account'],
    ['/games/extra/', undefined],
    ['/sessions/new/', undefined],
    ['/', undefined],
  ])('hrefToLauncherTab(%j) = %j', (input, tab) => expect(hrefToLauncherTab(input)).toBe(tab));

  it.each([
    ['/games/extra/', 'games'],
    ['/sessions/new/', 'sessions'],
    ['/nowhere/', 'dashboard'],
    ['/', 'dashboard'],
  ])('pathnameToLauncherTab(%j) = %j', (input, tab) => expect(pathnameToLauncherTab(input)).toBe(tab));
});

describe('client routes', () => {
  it.each([
    ['/sessions/new/', { type: 'session-create', mode: 'classic' }],
    ['/sessions/new/shortlist/', { type: 'session-create', mode: 'classic' }],
    ['/sessions/new?gameId=%20g1%20', { type: 'session-create', mode: 'classic', gameId: 'g1' }],
    ['/sessions/new/?gameId=%20%20', { type: 'session-create', mode: 'classic' }],
    ['/sessions/new/index.html#x', { type: 'session-create', mode: 'classic' }],
    ['/sessions/', undefined],
    ['https://x.test/sessions/new/', undefined],
  ])('hrefToLauncherClientRoute(%j)', (input, route) => expect(hrefToLauncherClientRoute(input)).toEqual(route));

  it.each([
    [{ type: 'session-create', mode: 'shortlist' as const }, '/sessions/new/'],
    [{ type: 'session-create', mode: 'classic' as const, gameId: 'a b&c' }, '/sessions/new/?gameId=a%20b%26c'],
    [{ type: 'other' }, '/dashboard/'],
  ])('launcherClientRouteHref(%j) = %j', (route, href) => expect(launcherClientRouteHref(route)).toBe(href));
});

describe('hrefFragment', () => {
  it.each([
    ['/games/#top', 'top'],
    ['/games/# top ?x', 'top'],
    ['/games/##a', 'a'],
    ['/games/', ''],
  ])('%j -> %j', (input, out) => expect(hrefFragment(input)).toBe(out));
});

// The page frame in headless Chromium, served under the shell's page policy, with a recording
// fake of the shell bridge and the fake service API.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { libraryEntry } from '../lib/library-entry.mjs';
import { LAPTOP, NETBOOK, size } from '../lib/on-screen.mjs';
import { USER, useUiSuite } from '../lib/ui-suite.mjs';

const suite = useUiSuite('frame');
const { openSignedIn } = suite;

const diagRecords = (calls) => calls.filter((c) => c.cmd === 'diag_log').map((c) => c.args.record);

describe('boot', () => {
  it('goes from / to the sign-in page with no session, inside the shell', async () => {
    const { page, calls, errors } = await suite.browser.newPage();
    await page.goto(suite.site.url + '/');
    await page.waitForURL(/\/login\/index\.html$/, { timeout: 10_000 });
    assert.equal(await page.title(), 'Quillmar');
    assert.ok(calls.some((c) => c.cmd === 'auth_get_token'));
    const ready = diagRecords(calls).filter((r) => r.event === 'webview_dom_ready');
    assert.ok(ready.length >= 1, 'the boot page and the sign-in page record webview_dom_ready');
    assert.deepEqual(Object.keys(ready[0]), ['level', 'module', 'event', 'context']);
    assert.equal(ready[0].module, 'ui.startup');
    assert.equal(typeof ready[0].context.durationMs, 'number');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('goes to /login/ in an ordinary browser, and from /index.html too', async () => {
    for (const path of ['/', '/index.html']) {
      const { page, errors } = await suite.browser.newPage({ shell: false });
      await page.goto(suite.site.url + path);
      await page.waitForURL(/\/login\/$/, { timeout: 10_000 });
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  it('goes to the dashboard page with a session, reading the user from the service', async () => {
    suite.api.answer('GET', '/auth/me', { body: USER });
    const { page } = await suite.browser.newPage({ answers: { auth_get_token: { value: 'tok-1' } } });
    await page.goto(suite.site.url + '/');
    await page.waitForURL(/\/dashboard\/index\.html$/, { timeout: 10_000 });
    const me = suite.api.requestsTo('GET', '/auth/me');
    assert.ok(me.length >= 1);
    assert.equal(me[0].headers.authorization, 'Bearer tok-1');
    await page.close();
  });

  it('sends a launcher page without a session to /login/', async () => {
    const { page } = await suite.browser.newPage();
    await page.goto(suite.site.url + '/games/index.html');
    await page.waitForURL(/\/login\/index\.html$/, { timeout: 10_000 });
    await page.close();
  });
});

describe('launcher tabs', () => {
  it('switches tabs in place without loading another page', async () => {
    const { page } = await openSignedIn('/dashboard/index.html');
    await page.evaluate(() => {
      window.__samePage = true;
    });
    const header = page.locator('.launcher-header h1');
    assert.equal(await header.textContent(), 'Dashboard');
    for (const [label, tab, title] of [
      ['Friends', 'friends', 'Friends'],
      ['All games', 'games', 'All games'],
      ['Settings', 'account', 'Account'],
      ['Dashboard', 'dashboard', 'Dashboard'],
    ]) {
      await page.getByRole('navigation', { name: 'Navigation' }).getByRole('button', { name: label, exact: true }).click();
      assert.equal(await header.textContent(), title);
      const shown = await page.locator('[data-tab-panel]').evaluateAll((els) => els.filter((e) => !e.hidden).map((e) => e.dataset.tabPanel));
      assert.deepEqual(shown, [tab]);
    }
    // All five views stay mounted once warm, so a switch keeps each view's state.
    assert.equal(await page.locator('[data-tab-panel]').count(), 5);
    assert.equal(await page.evaluate(() => window.__samePage), true);
    assert.equal(suite.api.requestsTo('GET', '/auth/me').length, 1);
    await page.close();
  });

  it('gives each tab back its own scroll position', async () => {
    const { page } = await openSignedIn('/dashboard/index.html', { viewport: { width: 1280, height: 600 } });
    const nav = page.getByRole('navigation', { name: 'Navigation' });
    const main = page.locator('.launcher-main');
    // Every panel taller than the window, whatever its screen shows with the fake service.
    await page.evaluate(() => {
      for (const panel of document.querySelectorAll('[data-tab-panel]')) {
        const filler = document.createElement('div');
        filler.style.height = '3000px';
        panel.append(filler);
      }
    });
    const scrollTo = (y) => main.evaluate((el, top) => {
      el.style.scrollBehavior = 'auto';
      el.scrollTop = top;
      el.dispatchEvent(new Event('scroll'));
    }, y);
    const scrollTop = () => main.evaluate((el) => Math.round(el.scrollTop));

    await nav.getByRole('button', { name: 'All games', exact: true }).click();
    await scrollTo(900);
    await nav.getByRole('button', { name: 'Friends', exact: true }).click();
    assert.equal(await scrollTop(), 0, 'a tab not scrolled yet opens at the top');
    await scrollTo(400);
    await nav.getByRole('button', { name: 'All games', exact: true }).click();
    assert.equal(await scrollTop(), 900);
    await nav.getByRole('button', { name: 'Friends', exact: true }).click();
    assert.equal(await scrollTop(), 400);
    await page.close();
  });

  it('follows history back and forward between in-place entries', async () => {
    const { page } = await openSignedIn('/games/index.html');
    assert.equal(await page.locator('.launcher-header h1').textContent(), 'All games');
    await page.evaluate(() => {
      window.__samePage = true;
      history.pushState(null, '', '/friends/');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    assert.equal(await page.locator('.launcher-header h1').textContent(), 'Friends');
    await page.goBack();
    await waitFor(async () => (await page.locator('.launcher-header h1').textContent()) === 'All games', 'the games tab');
    assert.equal(await page.evaluate(() => window.__samePage), true);
    await page.close();
  });

  it('shows session creation under its own title; leaving it by the sidebar puts the tab in the address', async () => {
    const { page } = await openSignedIn('/dashboard/index.html');
    await page.evaluate(() => {
      window.__samePage = true;
    });
    const header = page.locator('.launcher-header h1');
    const where = () => page.evaluate(() => location.pathname + location.search);
    await page.getByRole('link', { name: 'Propose', exact: true }).click();
    await page.getByRole('heading', { name: 'Plan a game' }).waitFor();
    assert.equal(await where(), '/sessions/new/');
    assert.equal(await header.textContent(), 'Sessions');
    await page.getByRole('navigation', { name: 'Navigation' }).getByRole('button', { name: 'All games', exact: true }).click();
    assert.equal(await header.textContent(), 'All games');
    // "Refresh" now reloads the tab shown, not session creation.
    assert.equal(await where(), '/games/');
    await page.goBack();
    await page.getByRole('heading', { name: 'Plan a game' }).waitFor();
    assert.equal(await header.textContent(), 'Sessions');
    assert.equal(await page.evaluate(() => window.__samePage), true);
    await page.close();
  });

  it('prefetches the five tab pages and the participant picker once signed in', async () => {
    const violations = [];
    const s = await suite.browser.newPage({ answers: { auth_get_token: { value: 'tok-1' } } });
    await s.page.exposeFunction('__qmViolation', (v) => violations.push(v));
    await s.page.addInitScript(() =>
      document.addEventListener('securitypolicyviolation', (e) => window.__qmViolation(`${e.violatedDirective} ${e.blockedURI}`)),
    );
    suite.api.answer('GET', '/auth/me', { body: USER });
    await s.page.goto(suite.site.url + '/dashboard/index.html');
    await s.page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 10_000 });
    const links = await s.page.locator('link[rel="prefetch"]').evaluateAll((ls) => ls.map((l) => l.getAttribute('href')));
    for (const tab of ['dashboard', 'games', 'friends', 'sessions', 'account']) assert.ok(links.includes(`/${tab}/index.html`), tab);
    await waitFor(() => suite.api.requestsTo('GET', '/friends').some((r) => r.query.limit === '200'), 'the picker page of 200');
    assert.deepEqual(violations, []);
    await s.page.close();
  });

  it('shows the user in the sidebar card, initials without an avatar', async () => {
    const { page } = await openSignedIn('/dashboard/index.html');
    const card = page.getByRole('button', { name: 'Account & profile' });
    assert.match(await card.textContent(), /AL.*Ana Lima.*Online/);
    await page.close();
  });
});

describe('live or offline', () => {
  const GAME = { userGameId: 'ug-1', gameId: 'g-1', title: 'Hades', launchSources: [] };

  it('with the service unreachable the screens show the saved copy and say so; the next answer makes them live again', async () => {
    const s = await suite.browser.newPage({
      answers: { auth_get_token: { value: 'tok-1' }, offline_switch_user: { value: null }, offline_get_library: { value: [JSON.stringify(GAME)] } },
    });
    const { page } = s;
    await page.addInitScript((user) => localStorage.setItem('quillmar_user_cache', JSON.stringify(user)), USER);
    // The service is down: every request to it fails without an answer.
    await page.route(`${suite.api.url}/**`, (route) => route.abort('connectionrefused'));
    await page.goto(suite.site.url + '/dashboard/index.html');
    await page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
    const card = page.getByRole('button', { name: 'Account & profile' });
    await waitFor(async () => /Offline/.test(await card.textContent()), 'the sidebar to say Offline');
    assert.doesNotMatch(await card.textContent(), /Online/);
    const notice = page.getByRole('status').filter({ hasText: 'You are offline.' });
    await notice.waitFor();
    await page.getByRole('button', { name: 'All games' }).click();
    await page.locator('[data-tab-panel="games"]').getByRole('button', { name: 'Hades' }).waitFor();

    await page.unroute(`${suite.api.url}/**`);
    suite.api.answer('GET', '/notifications', { body: { items: [] } });
    await page.getByRole('button', { name: 'Notifications' }).click();
    await waitFor(async () => /Online/.test(await card.textContent()), 'the sidebar to say Online again');
    await waitFor(async () => (await notice.count()) === 0, 'the offline notice gone');
    await page.close();
  });
});

describe('social rail, dock and sheet', () => {
  const openAt = (width, height) => openSignedIn('/dashboard/index.html', { viewport: { width, height } });

  it('shows the rail as a column on a wide window, with no dock and no sheet button', async () => {
    const { page } = await openAt(1440, 900);
    const rail = page.locator('.launcher__rail');
    await rail.waitFor();
    assert.equal(Math.round((await rail.boundingBox()).width), 320);
    assert.equal(await page.locator('.social-dock').count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Friends & sessions panel' }).count(), 0);
    await page.close();
  });

  it('in compact mode docks the summary at the bottom and opens the sheet from the header and the dock', async () => {
    const { page } = await openAt(1100, 800);
    assert.equal(await page.locator('.launcher__rail').count(), 0);
    await page.locator('.launcher__column > .social-dock').waitFor();
    const toggle = page.getByRole('button', { name: 'Friends & sessions panel' });
    assert.equal(await toggle.getAttribute('aria-controls'), 'launcher-social-sheet');
    assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
    const sheet = page.locator('#launcher-social-sheet');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
    await waitFor(async () => (await sheet.boundingBox())?.y < 800 - 300, 'the sheet to rise from the bottom');
    const box = await sheet.boundingBox();
    assert.equal(Math.round(box.width), 1100);
    assert.ok(box.height <= 800 * 0.85 + 1, `sheet height ${box.height}`);
    await page.keyboard.press('Escape');
    assert.equal(await toggle.getAttribute('aria-expanded'), 'false');

    await page.getByRole('button', { name: 'Expand friends and sessions panel' }).click();
    assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
    // Going to another tab shows that tab, not the sheet over it.
    await page.evaluate(() => {
      history.pushState(null, '', '/friends/');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await waitFor(async () => (await toggle.getAttribute('aria-expanded')) === 'false', 'the sheet to close');
    assert.equal(await page.locator('.launcher-header h1').textContent(), 'Friends');
    await page.close();
  });
});

describe('title bar', () => {
  it('calls the window commands and follows the maximised state', async () => {
    const s = await suite.browser.newPage();
    const { page } = s;
    await page.goto(suite.site.url + '/login/index.html');
    const bar = page.locator('.title-bar');
    await bar.waitFor();
    await page.getByTitle('Minimize').click();
    await page.getByTitle('Maximize').click();
    await page.getByTitle('Hide to tray').click();
    await waitFor(() => s.commands().includes('plugin:window|close'), 'the close command');
    const windowCalls = s.commands().filter((c) => c.startsWith('plugin:window|') && c !== 'plugin:window|is_maximized');
    assert.deepEqual(windowCalls, ['plugin:window|minimize', 'plugin:window|toggle_maximize', 'plugin:window|close']);

    await page.evaluate(() => {
      window.__qmAnswers['plugin:window|is_maximized'] = { value: true };
      dispatchEvent(new Event('resize'));
    });
    await page.getByTitle('Restore').waitFor({ timeout: 5_000 });

    // The empty bar is a drag region: a press drags, a double click toggles maximise.
    const before = s.calls.length;
    const box = await bar.boundingBox();
    await page.mouse.move(box.x + 40, box.y + 20);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.dblclick(box.x + 40, box.y + 20);
    const dragCalls = () => s.calls.slice(before).map((c) => c.cmd).filter((c) => c !== 'plugin:window|is_maximized');
    await waitFor(() => dragCalls().includes('plugin:window|toggle_maximize'), 'the maximise toggle of the double click');
    const drag = dragCalls();
    // The first press drags; the double click's presses may count on from that first click.
    assert.equal(drag[0], 'plugin:window|start_dragging');
    assert.ok(drag.includes('plugin:window|toggle_maximize'));
    await page.close();
  });

  it('records a failing window command as an unhandled rejection', async () => {
    const s = await suite.browser.newPage({ answers: { 'plugin:window|minimize': { error: 'window is gone' } } });
    await s.page.goto(suite.site.url + '/login/index.html');
    await s.page.getByTitle('Minimize').click();
    const rec = await waitFor(
      () => diagRecords(s.calls).find((r) => r.event === 'unhandled_rejection' && r.context?.reason === 'window is gone'),
      'the unhandled_rejection record',
    );
    assert.deepEqual(rec, {
      level: 'FATAL',
      module: 'ui.crash',
      event: 'unhandled_rejection',
      errorCode: 'QM-UI-ROUTER-001',
      context: { reason: 'window is gone' },
      stack: 'window is gone',
    });
    await s.page.close();
  });

  it('is not drawn in an ordinary browser', async () => {
    const { page } = await suite.browser.newPage({ shell: false });
    await page.goto(suite.site.url + '/login/index.html');
    await page.waitForLoadState('networkidle');
    await page.locator('#root > *').first().waitFor();
    assert.equal(await page.locator('.title-bar').count(), 0);
    await page.close();
  });
});

describe('context menu', () => {
  it('opens clamped inside the window, and not inside a text field', async () => {
    const { page } = await suite.browser.newPage({ viewport: { width: 800, height: 600 } });
    await page.goto(suite.site.url + '/login/index.html');
    await page.locator('.title-bar').waitFor();
    await page.mouse.click(799, 599, { button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    assert.deepEqual(await menu.evaluate((m) => [m.style.left, m.style.top]), ['652px', '544px']);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await page.mouse.click(100, 120, { button: 'right' });
    assert.deepEqual(await menu.evaluate((m) => [m.style.left, m.style.top]), ['100px', '120px']);
    await page.mouse.click(400, 300); // a press outside closes it
    await menu.waitFor({ state: 'detached' });

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probe';
      input.style.cssText = 'position:fixed;left:200px;top:200px;width:100px;height:30px';
      document.body.append(input);
    });
    await page.locator('#probe').click({ button: 'right' });
    await page.waitForTimeout(100);
    assert.equal(await menu.count(), 0);
    await page.close();
  });

  it('reloads the page with Refresh', async () => {
    const { page } = await suite.browser.newPage();
    await page.goto(suite.site.url + '/login/index.html');
    await page.locator('.title-bar').waitFor();
    await page.evaluate(() => {
      window.__beforeRefresh = true;
    });
    await page.mouse.click(300, 300, { button: 'right' });
    await Promise.all([page.waitForEvent('load'), page.getByRole('menuitem', { name: 'Refresh' }).click()]);
    assert.equal(await page.evaluate(() => window.__beforeRefresh), undefined);
    await page.close();
  });
});

describe('errors', () => {
  /** The dashboard failing to render: the page shows the error screen. */
  async function openErrorScreen(answers = {}) {
    // Fault injection: the sidebar card's initials ("Boom Render" -> "BR") throw while the
    // launcher renders, so the whole page must give way to the error screen.
    suite.api.answer('GET', '/auth/me', { body: { ...USER, displayName: 'Boom Render' } });
    const s = await suite.browser.newPage({ answers: { auth_get_token: { value: 'tok-1' }, ...answers } });
    await s.page.addInitScript(() => {
      const upper = String.prototype.toUpperCase;
      String.prototype.toUpperCase = function () {
        if (String(this) === 'BR') throw new Error('render failed');
        return upper.call(this);
      };
    });
    await s.page.goto(suite.site.url + '/dashboard/index.html');
    const screen = s.page.locator('.error-screen');
    await screen.waitFor({ timeout: 10_000 });
    return { ...s, screen };
  }

  it('shows the error screen on a render error and records it', async () => {
    const s = await openErrorScreen();
    const text = await s.screen.textContent();
    for (const part of ['Something went wrong', 'Quillmar hit an unexpected error.', 'QM-UI-ROUTER-001']) {
      assert.ok(text.includes(part), part);
    }
    // The frameless window keeps its title bar, so it can still be moved and hidden.
    await s.page.getByTitle('Hide to tray').waitFor();
    const rec = await waitFor(() => diagRecords(s.calls).find((r) => r.event === 'react_render_error'), 'the render error record');
    assert.equal(rec.level, 'FATAL');
    assert.equal(rec.module, 'ui.router');
    assert.equal(rec.errorCode, 'QM-UI-ROUTER-001');
    assert.ok(rec.context.componentStack.length <= 500 && rec.context.componentStack.length > 0);
    assert.equal(typeof rec.stack, 'string');

    await s.page.getByRole('button', { name: 'Report this issue' }).click();
    const open = await waitFor(() => s.calls.find((c) => c.cmd === 'open_url_in_system_browser'), 'the support mail');
    assert.match(open.args.url, /^mailto:[^?]+\?subject=%5BQuillmar%20Bug%5D&body=What%20happened/);
    await s.page.close();
  });

  it('says under "Report this issue" when no mail program opened, and offers a way back', async () => {
    const s = await openErrorScreen({
      open_url_in_system_browser: { error: 'Launcher xdg-open "mailto:..." failed with exit status 3' },
    });
    const { page, screen } = s;
    await screen.getByRole('button', { name: 'Report this issue' }).click();
    const said = screen.getByText(/Could not open a mail program/);
    await said.waitFor();
    const button = await screen.getByRole('button', { name: 'Report this issue' }).boundingBox();
    const line = await said.boundingBox();
    assert.ok(line.y > button.y && line.y - (button.y + button.height) < 60, 'the line is right under the button');
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(diagRecords(s.calls).filter((r) => r.event === 'unhandled_rejection'), []);

    // Right-click still offers Refresh here, and a button reloads the page.
    const box = await screen.boundingBox();
    await page.mouse.click(box.x + 10, box.y + 10, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Refresh' }).waitFor();
    await page.keyboard.press('Escape');
    const reloaded = page.waitForEvent('load');
    await screen.getByRole('button', { name: 'Reload' }).click();
    await reloaded;
    await page.close();
  });

  /** The games view failing to render, in a window of `viewport`: the page at `path` shows the error screen. */
  async function openWithFailingGamesView(path, viewport) {
    suite.api.answer('GET', '/auth/me', { body: USER });
    suite.api.answer('GET', '/games', { body: [libraryEntry('x', 'ꙮ Broken', { kind: 'STEAM' })], headers: { 'x-library-total': '1' } });
    const s = await suite.browser.newPage({ viewport, answers: { auth_get_token: { value: 'tok-1' } } });
    // Fault injection: the initial of the game's tile throws, and only the games view draws it.
    await s.page.addInitScript(() => {
      const upper = String.prototype.toUpperCase;
      String.prototype.toUpperCase = function () {
        if (String(this) === 'ꙮ') throw new Error('render failed');
        return upper.call(this);
      };
    });
    await s.page.goto(suite.site.url + path);
    await s.page.locator('.error-screen').waitFor({ timeout: 15_000 });
    return s;
  }

  // Inside the shell every tab is mounted on every launcher page, so a failing games view fails
  // the dashboard page too: the way out must not mount it again.
  for (const c of [
    { from: '/dashboard/index.html', button: 'Open Account settings', to: '/account/index.html', shows: 'Account', then: ['Dashboard', 'Recently on this PC'], viewport: LAPTOP },
    { from: '/games/index.html', button: 'Go to dashboard', to: '/dashboard/index.html', shows: 'Recently on this PC', then: ['Settings', 'Account'], viewport: NETBOOK },
  ]) {
    const shownHeading = (page, name) => page.locator('[data-tab-panel]:not([hidden])').getByRole('heading', { name, exact: true });
    it(`"${c.button}" leads from a failing view at ${c.from} to ${c.to}, which shows, and its tabs open there at ${size(c.viewport)}`, async () => {
      const { page, calls } = await openWithFailingGamesView(c.from, c.viewport);
      const button = page.locator('.error-screen').getByRole('button', { name: c.button });
      const box = await button.boundingBox();
      assert.ok(box && box.y >= 0 && box.y + box.height <= c.viewport.height, `"${c.button}" in the window`);
      await button.click();
      await page.waitForURL((u) => u.pathname === c.to, { timeout: 10_000 });
      await page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
      await shownHeading(page, c.shows).waitFor();
      await new Promise((r) => setTimeout(r, 1000));
      assert.equal(await page.locator('.error-screen').count(), 0, `no error screen at ${c.to}`);
      const [tab, heading] = c.then;
      await page.locator('.sidebar__nav').getByRole('button', { name: tab, exact: true }).click();
      await shownHeading(page, heading).waitFor();
      const fatal = diagRecords(calls).filter((r) => r.event === 'react_render_error');
      assert.equal(fatal.length, 1, 'the one render error of the first page');
      await page.close();
    });
  }

  it('records uncaught errors as FATAL, redacted', async () => {
    const s = await suite.browser.newPage();
    await s.page.goto(suite.site.url + '/login/index.html');
    await s.page.locator('.title-bar').waitFor();
    await s.page.evaluate(() => setTimeout(() => {
      throw new Error('boom for ana@example.com');
    }));
    const rec = await waitFor(() => diagRecords(s.calls).find((r) => r.event === 'uncaught_error'), 'the uncaught_error record');
    assert.equal(rec.level, 'FATAL');
    assert.equal(rec.errorCode, 'QM-UI-ROUTER-001');
    assert.match(rec.context.message, /boom for \[REDACTED\]/);
    assert.deepEqual(Object.keys(rec.context), ['message', 'filename', 'lineno', 'colno']);
    await s.page.close();
  });
});

describe('pages', () => {
  it('shows the designed not-found page at an unknown path, as at /404.html', async () => {
    const { page } = await suite.browser.newPage();
    const look = async (path) => {
      await page.goto(suite.site.url + path);
      const box = page.locator('.not-found');
      await box.waitFor();
      return box.evaluate((el) => {
        const h1 = getComputedStyle(el.querySelector('h1'));
        return { display: getComputedStyle(el).display, border: h1.borderRightWidth, size: h1.fontSize, font: h1.fontFamily };
      });
    };
    const designed = await look('/404.html');
    assert.deepEqual({ display: designed.display, border: designed.border, size: designed.size }, { display: 'flex', border: '1px', size: '24px' });
    for (const path of ['/nope/', '/games/extra/', '/no/such/page']) assert.deepEqual(await look(path), designed, path);
    await page.close();
  });

  it('loads every page under the shell policy without a policy violation', async () => {
    const { page, errors } = await suite.browser.newPage({ shell: false });
    const violations = [];
    await page.exposeFunction('__qmViolation', (v) => violations.push(v));
    await page.addInitScript(() =>
      document.addEventListener('securitypolicyviolation', (e) => window.__qmViolation(`${e.violatedDirective} ${e.blockedURI}`)),
    );
    for (const path of ['/404.html', '/register/', '/forgot-password/', '/reset-password/', '/auth/callback/']) {
      await page.goto(suite.site.url + path);
      await page.waitForLoadState('networkidle');
    }
    assert.match(suite.site.policy, /default-src/);
    assert.deepEqual(violations, []);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// The browser build on a phone: Debian's headless Chromium, driven by playwright-core, emulating
// a landscape phone with touch, plays the page that scripts/build web made.
//
//   node tests/web/phone.mjs [BUILD_DIR]      (scripts/test web)
//
// Cases: the page loads and the menu's first frame comes; taps on PLAY and MISSION 1 start the
// mission, on the town's navigation mesh packed with the page (read, not baked); play is drawn,
// with the status panel, the aiming cross and the touch controls' hint (kept as
// docs/screenshots/phone.png); then, on a page at one pixel per CSS pixel: hiding the page saves
// at once and pauses the game (the pause pop-up, without the window switch, is up when it is
// shown again, RESUME closes it);
// the gun fires at a zombie the player turns to by dragging; two fingers walk and turn at once;
// a write to the saves reaches IndexedDB by itself, with the next store; a second tab is refused;
// a write as the page goes (pagehide) is stored at once and kept; on a fresh profile the bot wins
// mission 1 in the browser and "Level" is 2 after a reload and after the browser is started again
// on that profile (OB_WEB_AUTOPLAY=0 leaves these out). Ends with "N passed, N failed" and a
// non-zero status on any failure. Chromium is the one on PATH unless OB_CHROMIUM names one.
//
// Every wait is generous (a loaded two-core machine draws a frame in play in a few tenths of a
// second with the software renderer): the cases wait for what the game shows, never for a time.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';
import { cases, findChromium, quietSwitches, serve } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(repo, 'build-web'));
const screenshotFile = path.join(repo, 'docs/screenshots/phone.png');

// A phone held sideways: 915 x 412 CSS pixels at 2.625 device pixels each, touch, mobile.
const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
// Where the menu's buttons are, as fractions of the screen (the menu is laid out on its height).
const playButton = { x: 0.171, y: 0.415 };
const missionOne = { x: 0.300, y: 0.408 };
const stick = { x: 0.118, y: 0.709 };       // The walking stick's centre, in play
const resumeButton = { x: 0.337, y: 0.279 }; // RESUME on the pause pop-up
const lookFrom = { x: 0.600, y: 0.500 };    // A free spot on the looking side

// A browser on a profile of its own (kept across a close and a start again, as a phone keeps it).
async function startBrowser(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, ...phone, timeout: 180000,
    args: quietSwitches,
  });
  context.setDefaultTimeout(120000);
  return context;
}

async function openGame(context, base, query = '') {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  const loaded = Date.now();
  await page.goto(`${base}/outbreak.html${query}`, { timeout: 180000 });
  await page.waitForFunction(() => window.outbreak && (window.outbreak.ready || window.outbreak.refused), null, { timeout: 300000 });
  if (await page.evaluate(() => window.outbreak.refused)) throw new Error('the page was refused as a second game');
  page.loadMs = Date.now() - loaded;
  return page;
}

const lines = (page) => page.evaluate(() => window.outbreak.lines.slice());
async function waitForLine(page, pattern, timeout) {
  await page.waitForFunction((p) => window.outbreak.lines.some((l) => new RegExp(p).test(l)), pattern.source, { timeout });
}
// What the player sees: an object shown, a label's text, the camera, the nearest enemy.
const shown = (page, path) => page.evaluate((p) => Module.ccall('ob_shown', 'number', ['string'], [p]) === 1, path);
const label = (page, path) => page.evaluate((p) => Module.ccall('ob_label', 'string', ['string'], [p]), path);
const view = (page) => page.evaluate(() => window.outbreak.view());
const nearestEnemy = (page) => page.evaluate(() => {
  const [count, ...at] = Module.ccall('ob_enemies', 'string', [], []).split(' ').map(Number);
  return count > 0 ? at : null;
});
const ammoPath = 'UI/InGameUI/WeaponStatus/AmmoText';
async function loadedRounds(page) {
  const m = /^(\d+) \/ (\d+)/.exec(await label(page, ammoPath));
  return m ? Number(m[1]) + Number(m[2]) : -1;   // Loaded and in reserve: a shot takes one
}
async function waitForFrames(page, n, timeout = 60000) {
  const frame = await page.evaluate(() => window.outbreak.frames);
  await page.waitForFunction((f) => window.outbreak.frames >= f, frame + n, { timeout, polling: 10 });
}

// The saves as IndexedDB holds them: the contents of one file of the data folder, or null.
function readStored(page, file) {
  return page.evaluate((file) => new Promise((resolve) => {
    const open = indexedDB.open('/saves');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      try {
        const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(file);
        get.onsuccess = () => { db.close(); resolve(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : null); };
        get.onerror = () => { db.close(); resolve(null); };
      } catch (e) { db.close(); resolve(null); }
    };
  }), file);
}

async function tap(page, at) {
  await page.touchscreen.tap(Math.round(at.x * phone.viewport.width), Math.round(at.y * phone.viewport.height));
}

// Fingers down, moved and lifted through the browser's own touch input (several at once).
async function touch(page, type, points) {
  const cdp = page.cdp || (page.cdp = await page.context().newCDPSession(page));
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ id, x: p.x * phone.viewport.width, y: p.y * phone.viewport.height })),
  });
}

// A drawn scene: many colours, lit pixels over much of the screen, the aiming cross at the centre.
function checkDrawn(png) {
  const { width, height, data } = PNG.sync.read(png);
  const buckets = new Set();
  let lit = 0;
  for (let i = 0; i < data.length; i += 4) {
    const r = data[i], g = data[i + 1], b = data[i + 2];
    buckets.add((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    if (r + g + b > 60) lit++;
  }
  const litShare = lit / (width * height);
  if (buckets.size < 40) throw new Error(`only ${buckets.size} colours: no scene drawn`);
  if (litShare < 0.2) throw new Error(`only ${(100 * litShare).toFixed(1)} % of the screen lit`);
  // The status panel in the upper left: the health in green and the fund in yellow, on its dark box.
  const count = (x0, y0, x1, y1, test) => {
    let n = 0;
    for (let y = Math.round(y0 * height); y < Math.round(y1 * height); ++y)
      for (let x = Math.round(x0 * width); x < Math.round(x1 * width); ++x) {
        const i = 4 * (y * width + x);
        if (test(data[i], data[i + 1], data[i + 2])) n++;
      }
    return n;
  };
  const green = count(0, 0, 0.25, 0.15, (r, g, b) => g > 150 && r < 0.8 * g && b < 0.8 * g);
  const yellow = count(0, 0.1, 0.25, 0.3, (r, g, b) => r > 170 && g > 120 && b < 0.5 * g);
  if (green < 30) throw new Error(`no green health text in the status panel (${green} pixels)`);
  if (yellow < 30) throw new Error(`no yellow fund text in the status panel (${yellow} pixels)`);
  // The aiming cross: light thin lines at the very centre of the screen, brighter than round it.
  const bright = (r, g, b) => r > 190 && g > 190 && b > 190;
  const cross = count(0.485, 0.465, 0.515, 0.535, bright);
  if (cross < 8) throw new Error(`no aiming cross at the centre (${cross} light pixels)`);
  return `${buckets.size} colour buckets, ${(100 * litShare).toFixed(0)} % lit, panel ${green} green and ${yellow} yellow pixels, cross ${cross} light pixels`;
}

// ---- The cases ----
const { check, failed, finish } = cases();

const server = await serve(buildDir);
const base = `http://127.0.0.1:${server.address().port}`;
const profiles = [];
const newProfile = () => { const p = fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-web-')); profiles.push(p); return p; };
let context = null;
try {
  context = await startBrowser(newProfile());
  let page = null;
  await check('the page loads and the menu draws its first frame', async () => {
    page = await openGame(context, base);
    const state = await page.evaluate(() => ({ first: window.outbreak.firstFrameMs, w: document.getElementById('canvas').width,
                                                h: document.getElementById('canvas').height }));
    // The canvas at the device's pixel ratio, capped at 2.
    if (state.w !== 2 * phone.viewport.width || state.h !== 2 * phone.viewport.height)
      throw new Error(`canvas ${state.w}x${state.h}, expected ${2 * phone.viewport.width}x${2 * phone.viewport.height}`);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    await waitForLine(page, /^Level 1$/, 60000);   // The menu, on a fresh store
    return `first frame ${state.first.toFixed(0)} ms after the page started, canvas ${state.w}x${state.h}`;
  });
  await check('a tap on PLAY starts the sound, and one on MISSION 1 the mission', async () => {
    if (!page) throw new Error('no page');
    // The browser holds the sound back until the player touches the page: the first tap starts it.
    const sound = () => page.evaluate(() => (window.Module.SDL2 && window.Module.SDL2.audioContext ? window.Module.SDL2.audioContext.state : 'none'));
    const soundBefore = await sound();
    await tap(page, playButton);
    await page.waitForFunction(() => window.Module.SDL2 && window.Module.SDL2.audioContext &&
                               window.Module.SDL2.audioContext.state === 'running', null, { timeout: 30000 })
      .catch(() => {});
    const soundAfter = await sound();
    if (soundAfter !== 'running') throw new Error(`the sound is ${soundAfter} after the first tap (${soundBefore} before it)`);
    await waitForFrames(page, 3);    // The missions pop-up, drawn
    await tap(page, missionOne);
    await waitForLine(page, /^ENEMY UPGRADED$/, 180000);   // The game scene's spawner has started
    return `sound ${soundBefore} before the first tap, ${soundAfter} after it`;
  });
  await check('the first play reads the town\'s navigation mesh packed with the page, and bakes none', async () => {
    if (!page) throw new Error('no page');
    // A fresh profile: nothing in the saves' cache, so only the page's data can spare the bake.
    const [source, bakes, shipped, cached] = (await page.evaluate(() => Module.ccall('ob_navigation', 'string', [], []))).split(' ');
    const said = (await lines(page)).filter((l) => /^navigation: the scene's mesh /.test(l));
    if (source !== 'shipped' || bakes !== '0' || shipped !== '1' || cached !== '0')
      throw new Error(`the mesh is ${source} (${bakes} baked, ${shipped} shipped read, ${cached} cached read): ${said.join(' | ')}`);
    if (said.length !== 1 || !/ read in [\d.]+ ms from \/content\/navmesh\/[0-9a-f]{16}\.bin \(shipped with the game\)/.test(said[0]))
      throw new Error(`the game said: ${said.join(' | ') || 'nothing of its mesh'}`);
    return said[0].replace(/^navigation: /, '');
  });
  await check('play is drawn: a lit scene with the status panel and the aiming cross', async () => {
    if (!page) throw new Error('no page');
    await page.waitForFunction(() => /^HP: \d+/.test(Module.ccall('ob_label', 'string', ['string'], ['UI/InGameUI/CharacterStatus/HealthText'])),
                               null, { timeout: 60000 });
    if (!(await shown(page, 'UI/InGameUI/Crosshair'))) throw new Error('the aiming cross is not shown');
    // A phone's hint names the on-screen controls and no keys.
    const hint = await label(page, 'UI/InGameUI/ControlsHint/Caption');
    if (!/stick/.test(hint) || /WASD|mouse/i.test(hint)) throw new Error(`the hint on a phone says "${hint}"`);
    await waitForFrames(page, 20);   // Settled: the scene, the panel and the cross all drawn
    const shot = await page.screenshot({ scale: 'css' });
    const note = checkDrawn(shot);
    fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
    fs.writeFileSync(screenshotFile, shot);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    return note + `, kept as ${path.relative(repo, screenshotFile)}`;
  });
  // The rest of play on a page drawn at one device pixel per CSS pixel: the software renderer of
  // a small machine draws a frame at twice that in a second or more, too slowly to aim and turn.
  await check('play again at one pixel per CSS pixel, from the menu\'s taps', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?pixelratio=1');
    await waitForLine(page, /^Level 1$/, 60000);
    await tap(page, playButton);
    await waitForFrames(page, 3);
    await tap(page, missionOne);
    await waitForLine(page, /^ENEMY UPGRADED$/, 180000);
    await page.waitForFunction(() => Module.ccall('ob_shown', 'number', ['string'], ['UI/InGameUI/Crosshair']) === 1, null, { timeout: 60000 });
    await waitForFrames(page, 10);
  });
  await check('the page hidden saves at once and pauses; shown again, the pause pop-up is up', async () => {
    if (!page) throw new Error('no page');
    const setShown = (visible) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { get: () => (v ? 'visible' : 'hidden'), configurable: true });
      Object.defineProperty(document, 'hidden', { get: () => !v, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, visible);
    const popUps = ['PausePop', 'ShopPop', 'MissionCompletePop', 'GameOverPop', 'RevivePop'];
    for (const p of popUps) if (await shown(page, `UI/InGameUI/${p}`)) throw new Error(`${p} is up before the page was hidden`);
    // A write just before the page is hidden, with no store in progress: its store must begin
    // as the page is hidden, not after the usual wait.
    const state = await page.evaluate(async () => {
      await new Promise((resolve) => { const wait = () => (window.outbreak.unsaved() ? setTimeout(wait, 2) : resolve()); wait(); });
      FS.writeFile('/saves/hidden-test', 'hidden');
      const before = window.outbreak.saveState();
      Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
      Object.defineProperty(document, 'hidden', { get: () => true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      return [before, window.outbreak.saveState()];
    });
    if (state[0] !== 'waiting' || state[1] !== 'saving') throw new Error(`the saves were ${state[0]}, then ${state[1]} as the page was hidden`);
    await page.waitForFunction(() => !window.outbreak.unsaved(), null, { timeout: 60000, polling: 5 });
    const stored = await readStored(page, '/saves/hidden-test');
    if (stored !== 'hidden') throw new Error(`IndexedDB holds "${stored}" after the page was hidden`);
    await page.evaluate(() => FS.unlink('/saves/hidden-test'));
    await page.waitForTimeout(300);   // Hidden a moment (a hidden page draws no frames)
    await setShown(true);
    await waitForFrames(page, 10);
    if (!(await shown(page, 'UI/InGameUI/PausePop'))) throw new Error('the pause pop-up is not up after the page was shown');
    if (await shown(page, 'UI/InGameUI/PausePop/Window/Fullscreen')) throw new Error('the pause pop-up offers the window switch on a phone');
    // Play goes on from the pop-up's RESUME, tapped.
    await tap(page, resumeButton);
    await page.waitForFunction(() => Module.ccall('ob_shown', 'number', ['string'], ['UI/InGameUI/PausePop']) === 0, null, { timeout: 60000 });
    return 'the store began as the page was hidden; the pause pop-up was up on return, and RESUME closed it';
  });
  await check('turned to a zombie with drags, the gun fires at it', async () => {
    if (!page) throw new Error('no page');
    const rounds = await loadedRounds(page);
    if (rounds < 0) throw new Error(`no rounds shown ("${await label(page, ammoPath)}")`);
    // As a player does: look where the nearest zombie is, drag by what is left to turn, again,
    // until the sights rest on it and the gun fires by itself. How far a drag turns the view is
    // learnt from the drags made.
    let pxPerDegree = { yaw: phone.viewport.height / 120, pitch: phone.viewport.height / 120 };
    const deadline = Date.now() + 240000;
    let drags = 0, seen = false;
    while (Date.now() < deadline) {
      if ((await loadedRounds(page)) < rounds) return `fired after ${drags} drags, ${rounds - (await loadedRounds(page))} rounds spent`;
      const enemy = await nearestEnemy(page), eye = await view(page);
      if (!enemy || !eye) { await waitForFrames(page, 5); continue; }
      seen = true;
      const to = [enemy[0] - eye[0], enemy[1] + 1.1 - eye[1], enemy[2] - eye[2]];   // A zombie's chest
      const yawOf = (x, z) => Math.atan2(x, z) * 180 / Math.PI;
      const pitchOf = (x, y, z) => Math.atan2(y, Math.hypot(x, z)) * 180 / Math.PI;
      let yaw = yawOf(to[0], to[2]) - yawOf(eye[3], eye[5]);
      yaw = ((yaw + 540) % 360) - 180;
      const pitch = pitchOf(...to) - pitchOf(eye[3], eye[4], eye[5]);
      if (Math.abs(yaw) < 1 && Math.abs(pitch) < 1) { await waitForFrames(page, 3); continue; }
      // At most a third of the screen at once, in a few moves, each in a frame of its own.
      const dx = Math.max(-0.3, Math.min(0.3, yaw * pxPerDegree.yaw / phone.viewport.width));
      const dy = Math.max(-0.3, Math.min(0.3, pitch * pxPerDegree.pitch / phone.viewport.height));
      await touch(page, 'touchStart', [lookFrom]);
      for (let step = 1; step <= 4; ++step) {
        await touch(page, 'touchMove', [{ x: lookFrom.x + dx * step / 4, y: lookFrom.y + dy * step / 4 }]);
        await waitForFrames(page, 1);
      }
      await touch(page, 'touchEnd', []);
      await waitForFrames(page, 2);
      ++drags;
      const now = await view(page);
      const turnedYaw = ((yawOf(now[3], now[5]) - yawOf(eye[3], eye[5]) + 540) % 360) - 180;
      const turnedPitch = pitchOf(now[3], now[4], now[5]) - pitchOf(eye[3], eye[4], eye[5]);
      // Learn the drag's reach (and its sign) from a drag long enough to measure.
      if (Math.abs(dx) > 0.02 && Math.abs(turnedYaw) > 0.5) pxPerDegree.yaw = dx * phone.viewport.width / turnedYaw;
      if (Math.abs(dy) > 0.02 && Math.abs(turnedPitch) > 0.5) pxPerDegree.pitch = dy * phone.viewport.height / turnedPitch;
    }
    throw new Error(seen ? `the gun never fired in ${drags} drags toward the nearest zombie` : 'no zombie came');
  });
  await check('two fingers at once walk with the stick and turn with a drag', async () => {
    if (!page) throw new Error('no page');
    const before = await view(page);
    if (!before) throw new Error('no camera');
    await touch(page, 'touchStart', [stick, lookFrom]);
    for (let step = 1; step <= 20; ++step) {   // Stick pushed forward, the other finger dragged right
      await touch(page, 'touchMove', [{ x: stick.x, y: stick.y - 0.012 * Math.min(step, 8) },
                                      { x: lookFrom.x + 0.015 * step, y: lookFrom.y }]);
      await waitForFrames(page, 2);   // Each move in a frame of its own, however slowly the machine draws
    }
    await waitForFrames(page, 15);     // Walking on, the stick held
    const after = await view(page);
    await touch(page, 'touchEnd', []);
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    const turned = Math.acos(Math.max(-1, Math.min(1, before[3] * after[3] + before[4] * after[4] + before[5] * after[5]))) * 180 / Math.PI;
    if (moved < 0.5) throw new Error(`walked only ${moved.toFixed(2)} m`);
    if (turned < 5) throw new Error(`turned only ${turned.toFixed(1)} degrees`);
    return `walked ${moved.toFixed(1)} m, turned ${turned.toFixed(0)} degrees`;
  });
  await check('a write to the saves reaches IndexedDB by itself, with the next store', async () => {
    if (!page) throw new Error('no page');
    // Counted in stores, not time: the write is in IndexedDB once the first store begun after it
    // is done (stores end in the order they began). How long that takes is the benchmark's
    // (tests/web/bench.mjs).
    const notes = [];
    for (let i = 0; i < 3; ++i) {
      const marker = `write ${i} at ${Date.now()}`;
      const begun = await page.evaluate((m) => { FS.writeFile('/saves/write-test', m); return window.outbreak.storesBegun; }, marker);
      const written = Date.now();
      await page.waitForFunction((n) => window.outbreak.saves >= n + 1, begun, { timeout: 60000, polling: 5 });
      const stored = await readStored(page, '/saves/write-test');
      if (stored !== marker) throw new Error(`IndexedDB holds "${stored}" after the syncs, not "${marker}"`);
      notes.push(`${Date.now() - written} ms`);
    }
    await page.evaluate(() => FS.unlink('/saves/write-test'));
    return `in IndexedDB after ${notes.join(', ')} (read back from the page)`;
  });
  await check('a second tab of the game is refused', async () => {
    const second = await context.newPage();
    await second.goto(`${base}/outbreak.html`, { timeout: 180000 });
    await second.waitForFunction(() => window.outbreak && window.outbreak.refused, null, { timeout: 60000 });
    const text = await second.textContent('#message');
    if (!/already open/.test(text)) throw new Error(`the message says "${text}"`);
    await second.close();
  });
  await check('a write made as the page goes (pagehide) is stored at once, and kept', async () => {
    if (!page) throw new Error('no page');
    // The store must begin in the event itself: a page being closed may get no other turn. (Closing
    // the tab at once after it, Chromium may end the page before IndexedDB has the transaction,
    // so the page is closed once the store is done.)
    const marker = `closed at ${Date.now()}`;
    const state = await page.evaluate(async (m) => {
      await new Promise((resolve) => { const wait = () => (window.outbreak.unsaved() ? setTimeout(wait, 2) : resolve()); wait(); });
      FS.writeFile('/saves/closed-test', m);
      const before = window.outbreak.saveState();
      window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));
      return [before, window.outbreak.saveState()];
    }, marker);
    if (state[0] !== 'waiting' || state[1] !== 'saving') throw new Error(`the saves were ${state[0]}, then ${state[1]} as the page went`);
    await page.waitForFunction(() => !window.outbreak.unsaved(), null, { timeout: 60000, polling: 5 });
    await page.close();
    page = null;
    const again = await context.newPage();
    await again.goto(`${base}/outbreak.html`, { timeout: 180000 });
    await again.waitForFunction(() => window.outbreak && window.outbreak.ready, null, { timeout: 300000 });
    const stored = await readStored(again, '/saves/closed-test');
    const read = await again.evaluate(() => { try { return FS.readFile('/saves/closed-test', { encoding: 'utf8' }); } catch (e) { return null; } });
    await again.close();
    if (stored !== marker || read !== marker) throw new Error(`after the page was closed, IndexedDB holds "${stored}" and the game reads "${read}"`);
  });
  if (page) await page.close();

  if (process.env.OB_WEB_AUTOPLAY !== '0') {
    // The bot plays as a new player starts: a browser on a profile of its own, nothing stored.
    await context.close();
    const profile = newProfile();
    context = await startBrowser(profile);
    await check('on a fresh profile the bot wins mission 1 in the browser, and "Level" is 2 after a reload', async () => {
      // At one device pixel per CSS pixel: a software-drawn frame at twice that is too slow to aim.
      const bot = await openGame(context, base, '?autoplay=1&pixelratio=1');
      await waitForLine(bot, /^Level 1$/, 60000);
      await bot.waitForFunction(() => window.outbreak.status >= 0, null, { timeout: 1500000, polling: 500 });
      const status = await bot.evaluate(() => window.outbreak.status);
      const said = (await lines(bot)).filter((l) => /^(autoplay|window):/.test(l));
      if (status !== 0) throw new Error(`the run ended with status ${status}: ${said.slice(-4).join(' | ')}`);
      await bot.waitForFunction(() => !window.outbreak.unsaved(), null, { timeout: 60000, polling: 20 });   // The last sync
      await bot.close();
      const again = await openGame(context, base);
      await waitForLine(again, /^Level 2$/, 60000);
      await again.close();
      return said.filter((l) => /mission 1 done|real time/.test(l)).join(' | ');
    });
    await check('"Level" is still 2 after the browser is closed and started again', async () => {
      await context.close();
      context = await startBrowser(profile);
      const again = await openGame(context, base);
      await waitForLine(again, /^Level 2$/, 60000);
    });
  }
} catch (e) {
  failed(`the browser: ${e.message}`);
} finally {
  if (context) await context.close().catch(() => {});
  server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
}
finish();

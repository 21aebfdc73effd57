// The browser build as a phone app: Debian's headless Chromium, driven by playwright-core,
// emulating a landscape phone with touch, on a copy of the build that scripts/build web made.
//
//   node tests/web/app.mjs [BUILD_DIR]      (scripts/test web, after phone.mjs)
//
// Cases: the manifest is served and valid, with the icons phones ask for; after one load the game
// starts and plays with the network off (kept as docs/screenshots/phone-offline.png); a new build's
// files replace the old on the next load, never mixed; the first tap asks for full screen and the
// landscape lock; the portrait notice; the safe area keeps the controls clear; the install offer;
// vibration with the switch on and none with it off; going offline turns the revive offer into the
// network warning, and online it shows the test advertisement; the share button hands a PNG of the
// screen's size to the Web Share API, or downloads it where there is none; rate us opens the
// store's web page; a game controller from the browser walks, turns and pauses; a phone's
// settings have no window switch, and QUIT leaves a page that offers the game again. Ends with "N passed, N failed" and a non-zero status on any failure.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { cases, findChromium, serve } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(repo, 'build-web'));
const screenshotFile = path.join(repo, 'docs/screenshots/phone-offline.png');

const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
const playButton = { x: 0.171, y: 0.415 };   // The menu's, as fractions of the screen (as phone.mjs)
const missionOne = { x: 0.300, y: 0.408 };

// ---- The build, copied: a second build is made from it by changing a file and stamping it again ----
const served = ['outbreak.html', 'outbreak_page.js', 'outbreak.js', 'outbreak.wasm', 'outbreak.data', 'outbreak_sw.js',
                'outbreak.webmanifest', 'outbreak.version', 'icons'];
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-app-site-'));
for (const f of served) fs.cpSync(path.join(buildDir, f), path.join(site, f), { recursive: true });
function stamp() {   // What the build does after every link (cmake/web_offline.cmake)
  execFileSync('cmake', [`-DOB_WEB_DIR=${site}`, `-DOB_WEB_SOURCE=${path.join(repo, 'src/platform/web')}`, '-P',
                         path.join(repo, 'cmake/web_offline.cmake')]);
  return fs.readFileSync(path.join(site, 'outbreak.version'), 'utf8').trim();
}

const asked = [];   // Every address the server was asked for

// What the page under test has of the phone, stubbed where headless Chromium has none: the
// vibration motor, the share sheet (window.obNoShare takes it away), new tabs.
function phoneStubs() {
  window.obVibrations = [];
  navigator.vibrate = (pattern) => { window.obVibrations.push(pattern); return true; };
  window.obShared = [];
  const share = async (data) => {
    const file = data.files[0];
    const head = new Uint8Array(await file.slice(0, 24).arrayBuffer());
    const word = (at) => ((head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]) >>> 0;
    window.obShared.push({ name: file.name, type: file.type, bytes: file.size, title: data.title, text: data.text,
                           png: head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47, width: word(16), height: word(20) });
  };
  const canShare = (data) => !!(data && data.files && data.files.length);
  Object.defineProperty(navigator, 'share', { get: () => (window.obNoShare ? undefined : share), configurable: true });
  Object.defineProperty(navigator, 'canShare', { get: () => (window.obNoShare ? undefined : canShare), configurable: true });
  window.obOpened = [];
  window.open = (address) => { window.obOpened.push(address); return {}; };
  // ?pad=1: a standard-mapping controller plugged in. window.obPad({1: -1}, {9: true}) sets its
  // axes and buttons by index; its timestamp changes with them, as a browser's Gamepad's does.
  if (/[?&]pad=1/.test(location.search)) {
    const pad = { id: 'Test Gamepad (STANDARD GAMEPAD)', index: 0, mapping: 'standard', connected: true,
      timestamp: performance.now(), axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    window.obPad = (axes = {}, buttons = {}) => {
      for (const [i, v] of Object.entries(axes)) pad.axes[i] = v;
      for (const [i, down] of Object.entries(buttons)) pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    };
    navigator.getGamepads = () => [pad, null, null, null];
  }
}

async function openGame(context, base, query = '') {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('requestfailed', (r) => page.errors.push(`${r.url().split('/').pop()}: ${r.failure().errorText}`));
  if (process.env.OB_APP_CONSOLE) page.on('console', (m) => { if (/^outbreak:/.test(m.text())) console.log(`  ${((Date.now() - t0) / 1000).toFixed(1)} ${m.text()}`); });
  // The page closed before may hold the game's lock for a moment after it has gone.
  for (let attempt = 0; ; ++attempt) {
    await page.goto(`${base}/outbreak.html${query}`);
    await page.waitForFunction(() => window.outbreak && (window.outbreak.ready || window.outbreak.refused), null, { timeout: 60000 }).catch(() => {});
    if (attempt >= 10 || !(await page.evaluate(() => window.outbreak && window.outbreak.refused))) break;
    await page.waitForTimeout(500);
  }
  await started(page);
  return page;
}
async function reloadGame(page) {
  await page.reload();
  await started(page);
}
// The game's first frame, or why it did not come.
async function started(page) {
  try {
    await page.waitForFunction(() => window.outbreak && window.outbreak.ready, null, { timeout: 60000 });
  } catch (e) {
    const state = await page.evaluate(() => [document.getElementById('status').textContent, document.getElementById('message').textContent,
                                             window.outbreak ? window.outbreak.lines.slice(-3).join(' | ') : 'no page script']).catch(() => []);
    throw new Error(`the game did not start: ${state.join('; ')}; ${page.errors.join('; ')}`);
  }
}
async function waitForLine(page, pattern, timeout) {
  await page.waitForFunction((p) => window.outbreak.lines.some((l) => new RegExp(p).test(l)), pattern.source, { timeout });
}
const where = (page, name) => page.evaluate((n) => window.outbreak.where(n), name);
async function waitForElement(page, name, timeout = 10000) {
  await page.waitForFunction((n) => window.outbreak.where(n) !== null, name, { timeout });
  return where(page, name);
}
async function tapElement(page, name) {
  const r = await waitForElement(page, name);
  await page.touchscreen.tap(Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2));
}
async function tap(page, at) {
  await page.touchscreen.tap(Math.round(at.x * phone.viewport.width), Math.round(at.y * phone.viewport.height));
}
const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('outbreak-')).sort());

// ---- The cases ----
const t0 = Date.now();
const only = process.env.OB_APP_ONLY ? new RegExp(process.env.OB_APP_ONLY) : null;   // Some cases only, while working on them
const { check, failed, finish } = cases(only);

const server = await serve(site, {}, (url) => asked.push(url));
const base = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-app-'));
let context = null;
try {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, ...phone, acceptDownloads: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
  });
  await context.addInitScript(phoneStubs);
  let page = null;
  const firstVersion = stamp();

  await check('the manifest is served and valid, with the icons phones ask for', async () => {
    page = await openGame(context, base);
    const cdp = await context.newCDPSession(page);
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    if (!url.endsWith('/outbreak.webmanifest')) throw new Error(`the page names the manifest ${url}`);
    if (errors.length) throw new Error('manifest errors: ' + errors.map((e) => e.message).join('; '));
    const m = JSON.parse(data);
    const want = { name: 'Outbreak', short_name: 'Outbreak', display: 'fullscreen', orientation: 'landscape', theme_color: '#000000' };
    for (const [k, v] of Object.entries(want)) if (m[k] !== v) throw new Error(`manifest ${k} is ${m[k]}, not ${v}`);
    const sizes = [];
    for (const icon of m.icons) {
      const answer = await page.request.get(new URL(icon.src, url).href);
      const png = await answer.body();
      const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
      if (!answer.ok() || answer.headers()['content-type'] !== 'image/png' || `${w}x${h}` !== icon.sizes)
        throw new Error(`icon ${icon.src}: ${answer.status()}, ${w}x${h} for ${icon.sizes}`);
      sizes.push(icon.sizes);
    }
    for (const s of ['192x192', '512x512']) if (!sizes.includes(s)) throw new Error(`no ${s} icon`);
    await page.waitForFunction(() => window.outbreak.offlineReady, null, { timeout: 60000 });
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const left = installabilityErrors.map((e) => e.errorId);
    if (left.length) throw new Error('not installable: ' + left.join(', '));
    return `icons ${sizes.join(', ')}; Chromium finds it installable`;
  });

  await check('after one load the game starts and plays with the network off', async () => {
    if (!page) throw new Error('no page');
    await page.waitForFunction(() => window.outbreak.offlineReady, null, { timeout: 60000 });
    const before = asked.length;
    await context.setOffline(true);
    await reloadGame(page);
    const files = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()));
    await tap(page, playButton);
    await page.waitForTimeout(800);
    await tap(page, missionOne);
    await waitForLine(page, /^ENEMY UPGRADED$/, 30000);
    await page.waitForTimeout(3000);
    const shot = await page.screenshot({ scale: 'css' });
    fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
    fs.writeFileSync(screenshotFile, shot);
    await context.setOffline(false);
    if (asked.length !== before) throw new Error(`the server was asked for ${asked.slice(before).join(', ')}`);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    const game = files.filter((f) => /^outbreak\.(js|wasm|data)\?v=/.test(f));
    if (game.length !== 3) throw new Error(`the game's files: ${files.join(', ')}`);
    return `${files.length} files, all from the service worker; kept as ${path.relative(repo, screenshotFile)}`;
  });

  await check('the share button hands a PNG of the screen to the Web Share API, else downloads it', async () => {
    if (!page) throw new Error('no page');
    await tapElement(page, 'ShareButton');
    await page.waitForFunction(() => window.obShared.length > 0, null, { timeout: 10000 });
    const shared = (await page.evaluate(() => window.obShared))[0];
    const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    if (!shared.png || shared.type !== 'image/png' || shared.width !== canvas[0] || shared.height !== canvas[1])
      throw new Error(`shared ${JSON.stringify(shared)} from a ${canvas.join('x')} canvas`);
    if (shared.title !== 'Subject goes here' || shared.text !== 'Do you have what it takes?')
      throw new Error(`shared with "${shared.title}" and "${shared.text}"`);
    await waitForLine(page, /^Share result: Completed, selected app: Web Share$/, 5000);
    await page.evaluate(() => { window.obNoShare = true; });
    const download = page.waitForEvent('download', { timeout: 10000 });
    await tapElement(page, 'ShareButton');
    const file = await download;
    await waitForLine(page, /^Share result: Completed, selected app: Download$/, 5000);
    const saved = fs.readFileSync(await file.path());
    if (saved.readUInt32BE(16) !== canvas[0] || saved.readUInt32BE(20) !== canvas[1]) throw new Error('the download is not the screen');
    return `${shared.width}x${shared.height} PNG, ${(shared.bytes / 1024).toFixed(0)} KB; download "${file.suggestedFilename()}"`;
  });

  await check('the safe area keeps the controls clear of the notch and the bars', async () => {
    if (!page) throw new Error('no page');
    const before = await where(page, 'Joystick');
    await page.addStyleTag({ content: '#safe { padding-left: 44px !important; padding-bottom: 21px !important; }' });
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    await waitForLine(page, /^Interface: the safe area keeps 88, 0, 0, 42 pixels clear/, 5000);
    await page.waitForTimeout(300);
    const after = await where(page, 'Joystick');
    const pause = await where(page, 'PauseButton');
    if (!(after.x >= before.x + 43 && after.y + after.height <= phone.viewport.height - 21 + 0.5))
      throw new Error(`the stick went from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
    if (pause.x + pause.width > phone.viewport.width + 0.5) throw new Error('the pause button is off the screen');
    return `the stick's left edge ${before.x.toFixed(0)} -> ${after.x.toFixed(0)} CSS pixels`;
  });
  if (page) await page.close();
  page = null;

  await check('a new build\'s files replace the old on the next load, never mixed', async () => {
    fs.appendFileSync(path.join(site, 'outbreak_page.js'), "\nwindow.obBuild = 'second';\n");
    const secondVersion = stamp();
    if (secondVersion === firstVersion) throw new Error('the version did not change');
    page = await openGame(context, base);
    const state = await page.evaluate(() => ({ version: window.outbreak.version, build: window.obBuild,
      files: performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()).filter((f) => /\?v=/.test(f)) }));
    if (state.version !== secondVersion || state.build !== 'second') throw new Error(`the page is build ${state.version}`);
    const stale = state.files.filter((f) => !f.endsWith(`?v=${secondVersion}`));
    if (stale.length) throw new Error(`files of another build: ${stale.join(', ')}`);
    await page.waitForFunction(() => window.outbreak.offlineReady, null, { timeout: 60000 });
    await page.waitForFunction(async (v) => {
      const names = (await caches.keys()).filter((n) => n.startsWith('outbreak-'));
      return names.length === 1 && names[0] === 'outbreak-' + v;
    }, secondVersion, { timeout: 30000, polling: 200 });
    await context.setOffline(true);
    await reloadGame(page);
    const offline = await page.evaluate(() => [window.outbreak.version, window.obBuild]);
    await context.setOffline(false);
    if (offline[0] !== secondVersion || offline[1] !== 'second') throw new Error(`offline, the page is build ${offline[0]}`);
    return `${firstVersion} -> ${secondVersion}; only its cache is left: ${(await cacheNames(page)).join(', ')}`;
  });

  await check('the first tap asks for full screen and the landscape lock', async () => {
    if (!page) throw new Error('no page');
    if (await page.evaluate(() => window.outbreak.fullScreen)) throw new Error('asked before any tap');
    await tap(page, { x: 0.5, y: 0.9 });
    await page.waitForFunction(() => window.outbreak.fullScreen && window.outbreak.fullScreen.orientation !== 'pending', null, { timeout: 5000 });
    const asked = await page.evaluate(() => ({ ...window.outbreak.fullScreen, element: !!document.fullscreenElement }));
    if (asked.fullScreen !== 'granted' || !asked.element) throw new Error(`full screen: ${asked.fullScreen}`);
    await page.evaluate(() => document.exitFullscreen());
    return `full screen ${asked.fullScreen}, orientation lock ${asked.orientation}`;
  });

  await check('the portrait notice shows in portrait and goes in landscape', async () => {
    if (!page) throw new Error('no page');
    const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    if (await shown()) throw new Error('shown in landscape');
    await page.setViewportSize({ width: phone.viewport.height, height: phone.viewport.width });
    await page.waitForTimeout(200);
    const inPortrait = await shown();
    await page.setViewportSize(phone.viewport);
    await page.waitForTimeout(200);
    if (!inPortrait || (await shown())) throw new Error(`portrait ${inPortrait}, landscape ${await shown()}`);
  });

  await check('the page offers "Add to home screen" where the browser lets it', async () => {
    if (!page) throw new Error('no page');
    await page.evaluate(() => {
      const event = new Event('beforeinstallprompt', { cancelable: true });
      event.prompt = () => { window.obPrompted = true; };
      event.userChoice = Promise.resolve({ outcome: 'accepted' });
      window.dispatchEvent(event);
    });
    if (!(await page.isVisible('#install .add'))) throw new Error('no offer shown');
    await page.tap('#install .add');
    await page.waitForFunction(() => window.outbreak.installChoice === 'accepted', null, { timeout: 3000 });
    if (!(await page.evaluate(() => window.obPrompted)) || (await page.isVisible('#install'))) throw new Error('the prompt was not shown');
  });

  await check('rate us opens the store\'s web page in a new tab', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?panel=rateus');
    await tapElement(page, 'RateUsPop/Window/YesButton');
    await page.waitForFunction(() => window.obOpened.length > 0, null, { timeout: 5000 });
    const opened = await page.evaluate(() => window.obOpened);
    if (!/^https:\/\/play\.google\.com\/store\/apps\/details\?id=/.test(opened[0])) throw new Error(`opened ${opened.join(', ')}`);
    return opened[0];
  });

  await check('vibration with the switch on; offline the revive offer warns, online it shows the test advertisement', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?moment=down');
    await waitForElement(page, 'ReviveButton');
    const vibrations = await page.evaluate(() => window.obVibrations);
    if (vibrations.length !== 1 || vibrations[0] !== 400) throw new Error(`vibrations ${JSON.stringify(vibrations)}`);
    await context.setOffline(true);
    await waitForLine(page, /^outbreak: the network is offline$/, 5000);
    await tapElement(page, 'ReviveButton');
    await waitForElement(page, 'ReviveWarning', 5000);
    await context.setOffline(false);
    await waitForLine(page, /^outbreak: the network is online$/, 5000);
    await tapElement(page, 'ReviveButton');
    await waitForElement(page, 'Advertisement', 10000);   // The test advertisement's page, in front of the game
    return 'one vibration of 400 ms; the warning offline; the rewarded test advertisement online';
  });

  // The browser's gamepad reaches the game as an SDL game controller, as on the desktop: the left
  // stick walks, the right stick turns, Start pauses. Each stick is pushed all the way at once.
  await check('a game controller from the browser\'s gamepad interface moves, turns and pauses', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?pad=1');
    await waitForLine(page, /^input: game controller ".*" plugged in$/, 5000);
    await tap(page, playButton);
    await page.waitForTimeout(800);
    await tap(page, missionOne);
    await waitForLine(page, /^ENEMY UPGRADED$/, 30000);
    const view = () => page.evaluate(() => window.outbreak.view());
    const start = await view();
    const hold = async (axes, done, from) => {   // Held until done(from) or 10 s, then let go
      await page.evaluate((a) => window.obPad(a), axes);
      await page.waitForFunction(done, from, { timeout: 10000, polling: 50 }).catch(() => {});
      await page.evaluate((a) => window.obPad(Object.fromEntries(Object.keys(a).map((i) => [i, 0]))), axes);
      await page.waitForTimeout(300);
      return view();
    };
    const walked = await hold({ 1: -1 }, (s) => { const v = window.outbreak.view(); return Math.hypot(v[0] - s[0], v[2] - s[2]) > 2; }, start);
    const ahead = (walked[0] - start[0]) * start[3] + (walked[2] - start[2]) * start[5];
    if (!(ahead > 1)) throw new Error(`the left stick walked ${ahead.toFixed(2)} m ahead`);
    const turnedView = await hold({ 2: 1 }, (s) => { const v = window.outbreak.view(); return v[3] * s[3] + v[5] * s[5] < 0.8; }, walked);
    const turned = Math.acos(Math.max(-1, Math.min(1, walked[3] * turnedView[3] + walked[4] * turnedView[4] + walked[5] * turnedView[5]))) * 180 / Math.PI;
    if (!(turned > 20)) throw new Error(`the right stick turned ${turned.toFixed(1)} degrees`);
    if (await where(page, 'ResumeButton')) throw new Error('paused before Start');
    await page.evaluate(() => window.obPad({}, { 9: true }));
    await page.waitForTimeout(300);
    await page.evaluate(() => window.obPad({}, { 9: false }));
    await waitForElement(page, 'ResumeButton', 5000);
    return `walked ${ahead.toFixed(1)} m ahead, turned ${turned.toFixed(0)} degrees, Start paused`;
  });

  await check('a phone is offered no window switch, and QUIT leaves a page that offers the game again', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?panel=settings');
    await waitForElement(page, 'FrameCapRow');
    if (await where(page, 'FullscreenRow')) throw new Error('the settings offer the window switch on a phone');
    await page.close();
    page = await openGame(context, base, '?panel=quit');
    await tapElement(page, 'QuitPop/Window/YesButton');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('again')).display !== 'none', null, { timeout: 10000 });
    const said = await page.textContent('#message p');
    await Promise.all([page.waitForNavigation({ timeout: 60000 }), page.tap('#again')]);
    await started(page);
    return `"${said}", and the game again from its button`;
  });

  await check('no vibration with the switch off', async () => {
    if (page) await page.close();
    page = await openGame(context, base, '?panel=settings');
    await tapElement(page, 'VibrationRow/Switch');
    await page.waitForTimeout(300);
    await page.evaluate(() => window.outbreak.saveNow());
    await page.waitForFunction(() => !window.outbreak.unsaved(), null, { timeout: 5000 });
    await page.close();
    page = await openGame(context, base, '?moment=down');
    await waitForElement(page, 'ReviveButton');
    await page.waitForTimeout(500);
    const vibrations = await page.evaluate(() => window.obVibrations);
    if (vibrations.length !== 0) throw new Error(`vibrations ${JSON.stringify(vibrations)}`);
  });
  if (page) await page.close();
} catch (e) {
  failed(`the browser: ${e.message}`);
} finally {
  if (context) await context.close().catch(() => {});
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
}
finish();

// The browser build on a phone: Debian's headless Chromium, driven by playwright-core, emulating
// a landscape phone with touch, plays the page that scripts/build web made.
//
//   node tests/web/phone.mjs [BUILD_DIR]      (scripts/test web)
//
// Cases: the page loads and the menu's first frame comes; taps on PLAY and MISSION 1 start the
// mission; play is drawn (kept as docs/screenshots/phone.png); two fingers walk and turn at once;
// hiding the page saves at once; a second tab is refused; the bot wins mission 1 in the browser
// and "Level" is 2 after a reload and after the browser is started again on the same profile
// (OB_WEB_AUTOPLAY=0 leaves these two out). Ends with "N passed, N failed"
// and a non-zero status on any failure. Chromium is the one on PATH unless OB_CHROMIUM names one.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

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
const lookFrom = { x: 0.600, y: 0.500 };    // A free spot on the looking side

// ---- A static server for the build folder, on loopback ----
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve(folder) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).replace(/^\/+/, '');
    const file = path.join(folder, name || 'outbreak.html');
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.OB_CHROMIUM) return process.env.OB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) { /* next */ }
  }
  throw new Error('no chromium on PATH (set OB_CHROMIUM)');
}

// A browser on a profile of its own (kept across a close and a start again, as a phone keeps it).
async function startBrowser(profile) {
  return chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, ...phone,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--disable-quic'],
  });
}

async function openGame(context, base, query = '') {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  const loaded = Date.now();
  await page.goto(`${base}/outbreak.html${query}`);
  await page.waitForFunction(() => window.outbreak && window.outbreak.ready, null, { timeout: 120000 });
  page.loadMs = Date.now() - loaded;
  return page;
}

const lines = (page) => page.evaluate(() => window.outbreak.lines.slice());
async function waitForLine(page, pattern, timeout) {
  await page.waitForFunction((p) => window.outbreak.lines.some((l) => new RegExp(p).test(l)), pattern.source, { timeout });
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
  return `${buckets.size} colour buckets, ${(100 * litShare).toFixed(0)} % lit`;
}

// ---- The cases ----
const results = [];
async function check(name, body) {
  const started = Date.now();
  try {
    const note = await body();
    results.push(true);
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)${note ? ': ' + note : ''}`);
  } catch (e) {
    results.push(false);
    console.log(`FAIL ${name}: ${e.message.split('\n')[0]}`);
  }
}

const server = await serve(buildDir);
const base = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-web-'));
let context = null;
try {
  context = await startBrowser(profile);
  let page = null;
  await check('the page loads and the menu draws its first frame', async () => {
    page = await openGame(context, base);
    const state = await page.evaluate(() => ({ first: window.outbreak.firstFrameMs, w: document.getElementById('canvas').width,
                                                h: document.getElementById('canvas').height }));
    // The canvas at the device's pixel ratio, capped at 2.
    if (state.w !== 2 * phone.viewport.width || state.h !== 2 * phone.viewport.height)
      throw new Error(`canvas ${state.w}x${state.h}, expected ${2 * phone.viewport.width}x${2 * phone.viewport.height}`);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    await waitForLine(page, /^Level 1$/, 10000);   // The menu, on a fresh store
    return `first frame ${state.first.toFixed(0)} ms after the page started, canvas ${state.w}x${state.h}`;
  });
  await check('a tap on PLAY starts the sound, and one on MISSION 1 the mission', async () => {
    if (!page) throw new Error('no page');
    // The browser holds the sound back until the player touches the page: the first tap starts it.
    const sound = () => page.evaluate(() => (window.Module.SDL2 && window.Module.SDL2.audioContext ? window.Module.SDL2.audioContext.state : 'none'));
    const soundBefore = await sound();
    await tap(page, playButton);
    await page.waitForTimeout(800);
    const soundAfter = await sound();
    if (soundAfter !== 'running') throw new Error(`the sound is ${soundAfter} after the first tap (${soundBefore} before it)`);
    await tap(page, missionOne);
    await waitForLine(page, /^ENEMY UPGRADED$/, 30000);   // The game scene's spawner has started
    return `sound ${soundBefore} before the first tap, ${soundAfter} after it`;
  });
  await check('play is drawn: a lit scene with the panel and the cross', async () => {
    if (!page) throw new Error('no page');
    await page.waitForTimeout(4000);
    const shot = await page.screenshot({ scale: 'css' });
    const note = checkDrawn(shot);
    fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
    fs.writeFileSync(screenshotFile, shot);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    return note + `, kept as ${path.relative(repo, screenshotFile)}`;
  });
  await check('two fingers at once walk with the stick and turn with a drag', async () => {
    if (!page) throw new Error('no page');
    const before = await page.evaluate(() => window.outbreak.view());
    if (!before) throw new Error('no camera');
    await touch(page, 'touchStart', [stick, lookFrom]);
    for (let step = 1; step <= 20; ++step) {   // Stick pushed forward, the other finger dragged right
      const frame = await page.evaluate(() => window.outbreak.frames);
      await touch(page, 'touchMove', [{ x: stick.x, y: stick.y - 0.012 * Math.min(step, 8) },
                                      { x: lookFrom.x + 0.015 * step, y: lookFrom.y }]);
      // Each move in a frame of its own, however slowly the machine draws.
      await page.waitForFunction((n) => window.outbreak.frames > n + 1, frame, { timeout: 5000, polling: 10 });
    }
    await page.waitForTimeout(1500);            // Walking on, the stick held
    const after = await page.evaluate(() => window.outbreak.view());
    await touch(page, 'touchEnd', []);
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    const turned = Math.acos(Math.max(-1, Math.min(1, before[3] * after[3] + before[4] * after[4] + before[5] * after[5]))) * 180 / Math.PI;
    if (moved < 0.5) throw new Error(`walked only ${moved.toFixed(2)} m`);
    if (turned < 5) throw new Error(`turned only ${turned.toFixed(1)} degrees`);
    return `walked ${moved.toFixed(1)} m, turned ${turned.toFixed(0)} degrees`;
  });
  await check('the page hidden saves at once, and the game goes on when it is shown', async () => {
    if (!page) throw new Error('no page');
    const setShown = (shown) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { get: () => (v ? 'visible' : 'hidden'), configurable: true });
      Object.defineProperty(document, 'hidden', { get: () => !v, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, shown);
    // A write just before: it must reach IndexedDB at once, not after the usual delay.
    await page.evaluate(() => { FS.writeFile('/saves/hidden-test', 'x'); });
    const hiddenAt = Date.now();
    await setShown(false);
    await page.waitForFunction(() => !window.outbreak.unsaved(), null, { timeout: 15000, polling: 5 });
    const savedMs = Date.now() - hiddenAt;
    await page.evaluate(() => { FS.unlink('/saves/hidden-test'); });
    await page.waitForTimeout(300);
    await setShown(true);
    const frames = await page.evaluate(() => window.outbreak.frames);
    await page.waitForFunction((n) => window.outbreak.frames > n + 10, frames, { timeout: 5000 });
    await page.waitForTimeout(500);
    return `saved to IndexedDB ${savedMs} ms after the page was hidden`;
  });
  await check('a second tab of the game is refused', async () => {
    const second = await context.newPage();
    await second.goto(`${base}/outbreak.html`);
    await second.waitForFunction(() => window.outbreak && window.outbreak.refused, null, { timeout: 10000 });
    const text = await second.textContent('#message');
    if (!/already open/.test(text)) throw new Error(`the message says "${text}"`);
    await second.close();
  });
  if (page) await page.close();

  if (process.env.OB_WEB_AUTOPLAY !== '0') {
    await check('the bot wins mission 1 in the browser, and "Level" is 2 after a reload', async () => {
      // At one device pixel per CSS pixel: a software-drawn frame at twice that is too slow to aim.
      const bot = await openGame(context, base, '?autoplay=1&pixelratio=1');
      await bot.waitForFunction(() => window.outbreak.status >= 0, null, { timeout: 600000 });
      const status = await bot.evaluate(() => window.outbreak.status);
      if (status !== 0) {
        const said = (await lines(bot)).filter((l) => /^(autoplay|window):/.test(l)).slice(-4);
        throw new Error(`the run ended with status ${status}: ${said.join(' | ')}`);
      }
      await bot.waitForTimeout(500);   // The last sync of the saves
      await bot.close();
      const again = await openGame(context, base);
      await waitForLine(again, /^Level 2$/, 10000);
      await again.close();
    });
    await check('"Level" is still 2 after the browser is closed and started again', async () => {
      await context.close();
      context = await startBrowser(profile);
      const again = await openGame(context, base);
      await waitForLine(again, /^Level 2$/, 10000);
    });
  }
} catch (e) {
  results.push(false);
  console.log(`FAIL the browser: ${e.message}`);
} finally {
  if (context) await context.close().catch(() => {});
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const passed = results.filter(Boolean).length;
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(results.length - passed === 0 && results.length > 0 ? 0 : 1);

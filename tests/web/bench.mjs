// The browser build's benchmarks (not tests: they measure and print, against the goals), in
// Debian's headless Chromium, beside the desktop's headless autoplay on the same machine.
//
//   node tests/web/bench.mjs [--build DIR] [--native BINARY] [--cpu N] [--missions N]
//                            [--endless SECONDS] [--loads N] [--frame-size WxH] [--only WHAT[,WHAT]]
//                            (scripts/bench-web)
//
//   download  what a player's browser fetches: each file raw, gzip and brotli (goal: under 6 MB
//             compressed in all)
//   load      the page loaded from the local server, fresh each time, until the menu's first
//             frame (goal: within 3 s), --loads times
//   play      a new player's first play: on a fresh browser context, taps on PLAY and MISSION 1
//             until the spawner starts; where the town's navigation mesh came from and what it
//             took (goal: read with the page's data, never baked), and the longest frame
//             callback from the tap to play, --loads times
//   autoplay  the whole game's autoplay (missions 1 to N from a fresh store) headless: the
//             desktop binary, then the same game in the browser, each pinned to processor N;
//             the browser's speed against the desktop's (goal: at least 40 %)
//   frame     endless play with the spawner's full waves in the browser, drawn: the CPU time of
//             each frame on the page's thread (the browser's frame callback: input, the engine's
//             step, the draw calls handed to WebGL) once the wave is at its largest (goal: under 4 ms)
//   saves     a write to the saves, in play, until it can be read back from IndexedDB (goal:
//             within 250 ms), many times
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { findChromium, quietSwitches, serve } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const opts = { build: path.join(repo, 'build-web'), native: path.join(repo, 'build/outbreak'), cpu: 2, missions: 10,
               endless: 240, loads: 5, only: 'download,load,play,autoplay,frame,saves', 'frame-size': '400x180' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in opts) || process.argv[i + 1] === undefined) {
    console.error(`bench: unknown option ${process.argv[i]} (see the head of tests/web/bench.mjs)`);
    process.exit(2);
  }
  opts[key] = typeof opts[key] === 'number' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
opts.build = path.resolve(opts.build);
const only = new Set(opts.only.split(','));
const seed = 7;
const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
const playButton = { x: 0.171, y: 0.415 };   // The menu's, as fractions of the screen (as phone.mjs)
const missionOne = { x: 0.300, y: 0.408 };
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const quantile = (a, q) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN; };
const mb = (bytes) => (bytes / 1e6).toFixed(2);
const verdict = (ok) => (ok ? 'met' : 'MISSED');

// Chromium pinned to one processor, as the desktop binary is: its processes inherit the mask.
function pinnedChromium(cpu) {
  const wrapper = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-bench-')), 'chromium');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cpu} ${findChromium()} "$@"\n`, { mode: 0o755 });
  return wrapper;
}

// A page of the benchmark's own, beside the game's files: the game with the given arguments, its
// output lines kept, and the time each frame's callback took on the page's thread.
// With `steady`, the game's clock moves on a sixtieth of a second each frame, whatever the frame
// took: each frame steps the game once, as at a phone's frame rate (the software renderer here
// draws far more slowly than a phone's GPU, and a long frame would step the game several times).
function benchPage(args, steady = false) {
  return `<!doctype html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><style>html,body{margin:0;height:100%;background:#000}
#canvas{position:fixed;inset:0;width:100vw;height:100vh;display:block}</style></head><body>
<canvas id="canvas" tabindex="-1"></canvas><script>
const bench = window.bench = { lines: [], frameMs: [], frameGaps: [], enemies: [], status: -1, firstFrameAt: -1 };
Object.defineProperty(window, 'devicePixelRatio', { get: () => 1 });
const realNow = performance.now.bind(performance);
bench.now = realNow;
let frameStart = 0;
if (${steady}) {
  let steadyNow = 0;
  performance.now = () => steadyNow;
  bench.tick = () => { steadyNow += 1000 / 60; };
} else {
  bench.tick = () => {};
}
window.Module = {
  canvas: document.getElementById('canvas'),
  arguments: ${JSON.stringify(args)},
  print: (l) => { bench.lines.push(l); const m = /^outbreak: the run ended with status (\\d+)/.exec(l); if (m) bench.status = Number(m[1]); },
  printErr: (l) => bench.lines.push(l),
  preRun: [() => { FS.mkdir('/bench'); }],
  preMainLoop: () => { bench.tick(); const now = realNow(); if (frameStart) bench.frameGaps.push(now - frameStart); frameStart = now; },
  postMainLoop: () => {
    bench.frameMs.push(realNow() - frameStart);
    if (bench.frameMs.length % 30 === 0) bench.enemies.push([bench.frameMs.length, Number(Module.ccall('ob_enemies', 'string', [], []).split(' ')[0])]);
  },
  onExit: (status) => { bench.status = status; },
};
</script><script src="outbreak.js"></script></body></html>`;
}

// "autoplay: G s of game time in W s (Sx real time), slowest frame F ms, 99% of frames under P ms, peak memory M MB"
function autoplaySummary(lines) {
  for (const line of [...lines].reverse()) {
    const m = /^autoplay: ([\d.]+) s of game time in ([\d.]+) s \(([\d.]+)x real time\), slowest frame ([\d.]+) ms, 99% of frames under ([\d.]+) ms/.exec(line);
    if (m) return { game: Number(m[1]), wall: Number(m[2]), speed: Number(m[3]), slowest: Number(m[4]), p99: Number(m[5]) };
  }
  return null;
}
const outcome = (lines) => (lines.filter((l) => /^autoplay: (done|stuck|stopped)/.test(l)).pop() || '(no outcome line)');

const server = await serve(opts.build, {
  'bench-autoplay.html': benchPage(['--headless', '--seed', String(seed), '--data-dir', '/bench', '--autoplay-missions', String(opts.missions)]),
  'bench-endless.html': benchPage(['--seed', String(seed), '--data-dir', '/bench', '--level', '11', '--scene', '1',
                                   '--autoplay-endless', String(opts.endless)], true),
});
const base = `http://127.0.0.1:${server.address().port}`;
console.log(`bench: ${opts.build}, Chromium ${execFileSync(findChromium(), ['--version'], { encoding: 'utf8' }).trim()}, ${os.cpus().length} processors, load ${os.loadavg()[0].toFixed(1)}`);

try {
  if (only.has('download')) {
    console.log('\n== download (what the page fetches)');
    let raw = 0, gz = 0, br = 0;
    console.log('file                      raw MB   gzip MB  brotli MB');
    // The page's files; not the build's own tools beside them (the icon's, the data's), run under node.
    const tools = /^outbreak_(icon|data)\./;
    const files = fs.readdirSync(opts.build).filter((f) => !tools.test(f) && (/^outbreak[^/]*\.(html|js|wasm|data)$/.test(f) || /\.(webmanifest)$/.test(f)));
    for (const f of files.sort()) {
      const data = fs.readFileSync(path.join(opts.build, f));
      const g = zlib.gzipSync(data, { level: 9 }).length;
      const b = zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length;
      raw += data.length; gz += g; br += b;
      console.log(`${f.padEnd(24)} ${mb(data.length).padStart(7)} ${mb(g).padStart(9)} ${mb(b).padStart(10)}`);
    }
    console.log(`${'in all'.padEnd(24)} ${mb(raw).padStart(7)} ${mb(gz).padStart(9)} ${mb(br).padStart(10)}`);
    console.log(`goal: under 6 MB compressed: ${verdict(gz < 6e6)} (gzip ${mb(gz)} MB, brotli ${mb(br)} MB)`);
  }

  if (only.has('load')) {
    console.log('\n== load (the page from the local server, a fresh browser each time, until the menu\'s first frame)');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: quietSwitches });
    const times = [];
    for (let i = 0; i < opts.loads; ++i) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      // The first frame's moment, on the page's clock (from the start of the navigation).
      await page.addInitScript(() => {
        const poll = () => { if (window.outbreak && window.outbreak.frames > 0) window.firstFrameAt = performance.now(); else requestAnimationFrame(poll); };
        requestAnimationFrame(poll);
      });
      await page.goto(`${base}/outbreak.html`, { timeout: 120000 });
      await page.waitForFunction(() => window.firstFrameAt > 0, null, { timeout: 120000 });
      times.push(await page.evaluate(() => window.firstFrameAt));
      await context.close();
    }
    await browser.close();
    console.log(`the menu's first frame after ${times.map((t) => (t / 1000).toFixed(2)).join(', ')} s (median ${(median(times) / 1000).toFixed(2)} s)`);
    console.log(`goal: within 3 s: ${verdict(Math.max(...times) < 3000)} (slowest ${(Math.max(...times) / 1000).toFixed(2)} s)`);
  }

  if (only.has('play')) {
    console.log('\n== play (a new player\'s first play: PLAY and MISSION 1 tapped on a fresh browser context, one pixel per CSS pixel)');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: quietSwitches });
    const meshes = [], longest = [];
    let read = true;
    for (let i = 0; i < opts.loads; ++i) {
      const context = await browser.newContext({ ...phone, deviceScaleFactor: 1 });
      const page = await context.newPage();
      // The time each of the page's frame callbacks takes (the game's frame among them).
      await page.addInitScript(() => {
        window.callbackMs = [];
        const raf = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (cb) => raf((t) => { const s = performance.now(); cb(t); window.callbackMs.push(performance.now() - s); });
      });
      await page.goto(`${base}/outbreak.html?pixelratio=1`, { timeout: 120000 });
      await page.waitForFunction(() => window.outbreak && window.outbreak.ready && window.outbreak.lines.includes('Level 1'), null, { timeout: 120000 });
      const tap = (at) => page.touchscreen.tap(Math.round(at.x * phone.viewport.width), Math.round(at.y * phone.viewport.height));
      await tap(playButton);
      const frame = await page.evaluate(() => window.outbreak.frames);
      await page.waitForFunction((f) => window.outbreak.frames >= f + 3, frame, { timeout: 60000 });   // The missions pop-up
      const from = await page.evaluate(() => window.callbackMs.length);
      await tap(missionOne);
      await page.waitForFunction(() => window.outbreak.lines.includes('ENEMY UPGRADED'), null, { timeout: 180000 });
      const { said, source, ms } = await page.evaluate((from) => ({
        said: window.outbreak.lines.filter((l) => /^navigation: the scene's mesh /.test(l)).pop() || '(nothing said of the mesh)',
        source: Module.ccall('ob_navigation', 'string', [], []).split(' ')[0],
        ms: window.callbackMs.slice(from),
      }), from);
      await context.close();
      read = read && source === 'shipped';
      const m = / (baked|read) in ([\d.]+) ms/.exec(said);
      meshes.push(m ? `${m[1]} in ${m[2]} ms` : said);
      longest.push(Math.max(...ms));
    }
    await browser.close();
    console.log(`the town's mesh: ${meshes.join(', ')}`);
    console.log(`the longest frame callback from the tap to play: ${longest.map((t) => t.toFixed(0)).join(', ')} ms (median ${median(longest).toFixed(0)} ms)`);
    console.log(`goal: the mesh read with the page's data, never baked: ${verdict(read)}`);
  }

  if (only.has('autoplay')) {
    console.log(`\n== autoplay (missions 1 to ${opts.missions} from a fresh store, headless, seed ${seed}, processor ${opts.cpu})`);
    let nativeSummary = null;
    if (fs.existsSync(opts.native)) {
      const data = fs.mkdtempSync(path.join(os.tmpdir(), 'outbreak-bench-native-'));
      const run = spawnSync('taskset', ['-c', String(opts.cpu), opts.native, '--headless', '--seed', String(seed), '--data-dir', data,
                                        '--autoplay-missions', String(opts.missions)], { encoding: 'utf8', maxBuffer: 1 << 28 });
      fs.rmSync(data, { recursive: true, force: true });
      const lines = (run.stdout || '').split('\n');
      nativeSummary = autoplaySummary(lines);
      console.log(`desktop ${path.relative(repo, opts.native)}: ${nativeSummary ? `${nativeSummary.game.toFixed(1)} s of game time in ${nativeSummary.wall.toFixed(1)} s, ${nativeSummary.speed}x real time` : `no summary (exit ${run.status})`}; ${outcome(lines)}`);
    } else {
      console.log(`desktop: no ${opts.native} (scripts/build normal outbreak)`);
    }
    const browser = await chromium.launch({ executablePath: pinnedChromium(opts.cpu), headless: true, args: quietSwitches });
    const page = await browser.newPage();
    const started = Date.now();
    // The headless run holds the page's thread until it is done: its lines are read afterwards.
    await page.goto(`${base}/bench-autoplay.html`, { timeout: 120000 });
    await page.waitForFunction(() => window.bench.lines.some((l) => /^autoplay: [\d.]+ s of game time in/.test(l)), null,
                               { timeout: 3600000, polling: 1000 });
    const lines = await page.evaluate(() => window.bench.lines);
    await browser.close();
    const web = autoplaySummary(lines);
    console.log(`browser: ${web.game.toFixed(1)} s of game time in ${web.wall.toFixed(1)} s, ${web.speed}x real time (the page open ${((Date.now() - started) / 1000).toFixed(0)} s); ${outcome(lines)}`);
    if (nativeSummary) {
      const share = web.speed / nativeSummary.speed;
      console.log(`frames: p99 ${nativeSummary.p99} ms on the desktop, ${web.p99} ms in the browser; slowest ${nativeSummary.slowest} and ${web.slowest} ms`);
      console.log(`goal: the browser at least 40 % of the desktop's speed: ${verdict(share >= 0.4)} (${(100 * share).toFixed(0)} %)`);
    }
  }

  if (only.has('frame')) {
    // A small canvas: the software renderer's pixels are the GPU's work on a phone, and at a
    // phone's frame rate each frame steps the game once, as it would there.
    const [w, h] = opts['frame-size'].split('x').map(Number);
    console.log(`\n== frame (endless play drawn in the browser, ${opts.endless} s of game time, ${w}x${h} at one pixel per CSS pixel, processor ${opts.cpu})`);
    const browser = await chromium.launch({ executablePath: pinnedChromium(opts.cpu), headless: true, args: quietSwitches });
    const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 1, hasTouch: true });
    const page = await context.newPage();
    await page.goto(`${base}/bench-endless.html`, { timeout: 120000 });
    await page.waitForFunction(() => window.bench.status >= 0, null, { timeout: 3600000, polling: 1000 });
    const { frameMs, enemies, lines, frameGaps } = await page.evaluate(() => window.bench);
    await browser.close();
    const most = Math.max(...enemies.map((e) => e[1]));
    // The frames while the wave is at its largest: nine tenths of the most enemies about, or more.
    const full = [];
    for (const [frame, count] of enemies) if (count >= 0.9 * most) for (let f = frame - 30; f < frame; ++f) if (f > 0) full.push(frameMs[f]);
    const window_ = lines.filter((l) => /^window:/.test(l)).pop() || '';
    console.log(`${frameMs.length} frames, ${median(frameGaps).toFixed(1)} ms apart (median); at most ${most} enemies about; ${full.length} frames with ${Math.ceil(0.9 * most)} or more`);
    console.log(`CPU per frame then: median ${median(full).toFixed(2)} ms, 95% under ${quantile(full, 0.95).toFixed(2)} ms, slowest ${Math.max(...full).toFixed(2)} ms (every frame: median ${median(frameMs).toFixed(2)} ms)`);
    if (window_) console.log(window_);
    console.log(`goal: under 4 ms with the largest wave: ${verdict(median(full) < 4)} (median; 95% under ${quantile(full, 0.95).toFixed(2)} ms)`);
  }

  if (only.has('saves')) {
    console.log('\n== saves (a write in play until IndexedDB holds it, read back from the page)');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: quietSwitches });
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(`${base}/outbreak.html?autoplay=1&pixelratio=1`, { timeout: 120000 });
    await page.waitForFunction(() => window.outbreak && window.outbreak.lines.some((l) => l === 'ENEMY UPGRADED'), null, { timeout: 300000 });
    const delays = await page.evaluate(async () => {
      const stored = (file) => new Promise((resolve) => {
        const open = indexedDB.open('/saves');
        open.onerror = () => resolve(null);
        open.onsuccess = () => {
          const db = open.result;
          const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(file);
          get.onsuccess = () => { db.close(); resolve(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : null); };
          get.onerror = () => { db.close(); resolve(null); };
        };
      });
      const out = [];
      for (let i = 0; i < 40; ++i) {
        await new Promise((r) => setTimeout(r, 97 + 31 * (i % 5)));   // Writes at every moment of the sync's round
        const marker = `write ${i}`;
        const at = performance.now();
        FS.writeFile('/saves/bench-write', marker);
        while ((await stored('/saves/bench-write')) !== marker && performance.now() - at < 20000) await new Promise((r) => setTimeout(r, 5));
        out.push(performance.now() - at);
      }
      FS.unlink('/saves/bench-write');
      return out;
    });
    const saveMs = await page.evaluate(() => window.outbreak.lastSaveMs);
    await browser.close();
    console.log(`${delays.length} writes while the bot plays mission 1: median ${median(delays).toFixed(0)} ms, 95% under ${quantile(delays, 0.95).toFixed(0)} ms, slowest ${Math.max(...delays).toFixed(0)} ms (the last sync took ${saveMs.toFixed(0)} ms)`);
    console.log(`goal: within 250 ms: ${verdict(Math.max(...delays) <= 250)}`);
  }
} finally {
  server.close();
}

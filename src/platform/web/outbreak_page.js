// The page around the game: the loading bar, the saves kept in the browser's IndexedDB, one game
// per site at a time, the phone app's part (offline play through the service worker, the install
// offer, full screen and landscape on the first tap, the safe area handed to the game), and what
// the browser tests read (window.outbreak).
//
// Page parameters: ?autoplay=N plays N missions with the game's bot (--autoplay);
// ?pixelratio=R caps the canvas's pixels per CSS pixel (2 unless given); ?moment=M opens the game
// scene a second before a moment (--scene 1 --game-moment: pause, shop, complete, bridge, down or dry); ?panel=P opens a
// menu panel (--menu-panel: missions, settings, rateus or quit).
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  // This build's version (cmake/web_offline.cmake): the game's files are asked for with it, so a
  // page only ever loads the files of its own build.
  const version = (document.currentScript && document.currentScript.dataset.version) || '';
  const versioned = (file) => (version ? `${file}?v=${version}` : file);
  const savesFolder = '/saves';   // The game's data folder (settings store, log, baked meshes)
  const storeEveryMs = 100;       // At most one store of the saves this often while the page is shown

  // What the tests read: frames drawn, when the first came, the saves made, the game's lines.
  const outbreak = window.outbreak = {
    frames: 0, firstFrameMs: -1, saves: 0, lastSaveMs: 0, lines: [], status: -1, ready: false, version,
    offlineReady: false,   // This build's files are kept by the service worker
    fullScreen: null,      // What the first tap asked for: {fullScreen, orientation} ('granted' or the refusal)
    safeArea: [0, 0, 0, 0],   // The safe area's insets in the canvas's pixels: left, right, top, bottom
    installOffered: false,
    // Where an interface element is, in CSS pixels: {x, y, width, height} from the top left, or null.
    where: (name) => {
      const text = Module.ccall('ob_where', 'string', ['string'], [name]);
      if (!text) return null;
      const [x, y, w, h] = text.split(' ').map(Number);
      const c = document.getElementById('canvas');
      const k = c.clientWidth / c.width;
      return { x: x * k, y: y * k, width: w * k, height: h * k };
    },
    saveNow: () => saveNow(),
    storesBegun: 0,
    unsaved: () => dirty || inFlight > 0,   // Writes not yet in IndexedDB
    saveState: () => (dirty ? 'waiting' : inFlight > 0 ? 'saving' : 'idle'),
    // The camera as [x, y, z, forward x, y, z], or null before there is one.
    view: () => {
      const text = Module.UTF8ToString(Module._ob_view());
      return text ? text.split(' ').map(Number) : null;
    },
  };

  const statusText = document.getElementById('status');
  const bar = document.querySelector('#bar div');
  function showMessage(text) {
    const box = document.getElementById('message');
    box.querySelector('p').textContent = text;
    box.style.display = 'flex';
    document.getElementById('loading').style.display = 'none';
  }

  // Every pixel of a big phone screen costs the frame: the canvas has at most `cap` device pixels
  // for each CSS pixel. SDL reads the ratio when it sizes the canvas.
  const cap = Number(params.get('pixelratio')) || 2;
  const ratio = Math.min(window.devicePixelRatio || 1, cap);
  try { Object.defineProperty(window, 'devicePixelRatio', { get: () => ratio, configurable: true }); } catch (e) {}

  const args = ['--data-dir', savesFolder];
  const autoplay = parseInt(params.get('autoplay') || '', 10);
  if (autoplay > 0) args.push('--autoplay', '--autoplay-missions', String(autoplay));
  if (params.get('moment')) args.push('--scene', '1', '--game-moment', params.get('moment'));
  if (params.get('panel')) args.push('--menu-panel', params.get('panel'));

  // ---- Saves: the data folder lives in IndexedDB ----
  // Each write under the folder (SQLite's commits among them) marks its file. Right after the
  // frame that wrote (at most one store every storeEveryMs), the marked files are stored in one
  // IndexedDB transaction: it is begun at once, with the files as they are, however busy the
  // page's frames keep its thread, and IndexedDB keeps its transactions in the order they were
  // begun, so a store never waits for the one before it. While the page is hidden or being closed
  // a store begins at once; a whole sync (FS.syncfs, which walks every key) follows the page being
  // hidden, and stands in where a store cannot be sure (a folder renamed, a store that failed).
  let dirty = false, queued = false, timer = 0, inFlight = 0, lastStoreAt = -Infinity;
  let wholeWanted = false, wholeAfterHidden = false;
  const marked = new Set();
  const hidden = () => document.visibilityState === 'hidden';
  function underSaves(path) {
    return typeof path === 'string' && (path === savesFolder || path.startsWith(savesFolder + '/'));
  }
  function mark(path) {
    if (!underSaves(path)) return;
    marked.add(path);
    if (path.endsWith('.log')) return;   // The log is no save: its lines go with the next store
    dirty = true;
    saveSoon();
  }
  function saveSoon() {
    if (queued || timer) return;
    const wait = hidden() ? 0 : lastStoreAt + storeEveryMs - performance.now();
    if (wait > 0) {
      timer = setTimeout(saveNow, wait);
    } else {
      queued = true;   // After the frame's other writes, in the same turn of the page's thread
      queueMicrotask(saveNow);
    }
  }
  // The marked files as they are now, in one transaction: stored, or deleted where they are gone.
  function storeMarked(paths, callback) {
    IDBFS.getDB(savesFolder, (err, db) => {
      if (err) return callback(err);
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return callback(e);
      }
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.oncomplete = () => callback(null);
      transaction.onabort = () => callback(transaction.error || new Error('the transaction was aborted'));
      for (const path of paths.sort()) {
        IDBFS.loadLocalEntry(path, (gone, entry) => { if (gone) store.delete(path); else store.put(entry, path); });
      }
    });
  }
  function saveNow() {
    clearTimeout(timer);
    timer = 0;
    queued = false;
    if (!dirty) return;
    dirty = false;
    lastStoreAt = performance.now();
    const whole = wholeWanted;
    wholeWanted = false;
    const paths = [...marked];
    marked.clear();
    ++inFlight;
    ++outbreak.storesBegun;
    const start = performance.now();
    const done = (err) => {
      --inFlight;
      if (err) {
        console.warn('outbreak: the saves could not be written to IndexedDB', err);
        dirty = wholeWanted = true;   // Tried again, whole
      }
      outbreak.saves++;
      outbreak.lastSaveMs = performance.now() - start;
      if (wholeAfterHidden && hidden() && !dirty && inFlight === 0) {
        wholeAfterHidden = false;
        dirty = wholeWanted = true;
      }
      if (dirty) saveSoon();
    };
    if (whole) FS.syncfs(false, done);
    else storeMarked(paths, done);
  }
  function watchSaves() {
    const watch = (name, pathOf) => {
      const original = FS[name];
      FS[name] = function (...a) {
        const result = original.apply(this, a);
        mark(pathOf(...a));
        return result;
      };
    };
    watch('write', (stream) => stream && stream.path);
    watch('ftruncate', (fd) => { const s = FS.getStream(fd); return s && s.path; });
    for (const name of ['truncate', 'unlink', 'mkdir', 'rmdir']) watch(name, (path) => path);
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, [from, to]);
      mark(from);
      mark(to);
      // A folder moved takes its files with it: only a whole sync knows them all.
      try { if (underSaves(to) && FS.isDir(FS.stat(to).mode)) wholeWanted = true; } catch (e) {}
      return result;
    };
  }
  // The game saves as it goes to the background (it sees the page hidden): what it wrote goes at
  // once, and a whole sync after it. A page being closed may never be shown again: whatever is
  // left goes now, its transaction begun before the page is gone.
  document.addEventListener('visibilitychange', () => {
    if (!hidden()) return;
    wholeAfterHidden = true;
    dirty = true;
    saveNow();
  });
  window.addEventListener('pagehide', () => {
    dirty = dirty || marked.size > 0;
    saveNow();
  });

  // ---- The game ----
  const start = performance.now();
  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    locateFile: (file) => versioned(file),
    print: (line) => { keep(line); ended(line); },
    printErr: (line) => keep(line),
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
      statusText.textContent = m ? 'Loading…' : (text || '');
    },
    preRun: [() => {
      FS.mkdir(savesFolder);
      FS.mount(IDBFS, {}, savesFolder);
      addRunDependency('saves');
      FS.syncfs(true, (err) => {
        if (err) console.warn('outbreak: the saves could not be read from IndexedDB', err);
        watchSaves();
        removeRunDependency('saves');
      });
    }],
    postMainLoop: () => {
      if (outbreak.frames++ === 0) {
        outbreak.firstFrameMs = performance.now() - start;
        document.getElementById('loading').style.display = 'none';
        outbreak.ready = true;
      }
    },
    onAbort: (what) => showMessage('The game stopped: ' + what + '. Reload the page to play again.'),
  };
  function keep(line) {   // The game's lines, the last few thousand of them
    console.log(line);
    outbreak.lines.push(line);
    if (outbreak.lines.length > 4000) outbreak.lines.splice(0, 2000);
  }
  // The run over (the menu's QUIT, or the game stopping): a page cannot close itself, so it says
  // so and offers the game again, out of full screen, rather than leaving a black screen.
  function ended(line) {
    const m = /^outbreak: the run ended with status (\d+)/.exec(line);
    if (!m) return;
    outbreak.status = Number(m[1]);
    saveNow();
    showMessage(outbreak.status === 0 ? 'You left the town. The dead will still be here when you come back.'
                                      : `The game stopped (status ${outbreak.status}).`);
    document.getElementById('again').style.display = 'block';
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
  }
  // The game again: the lock given back first, so the page loaded next is not refused as a second game.
  let releaseLock = null, lockGone = Promise.resolve();
  document.getElementById('again').addEventListener('click', () => {
    if (releaseLock) releaseLock();
    lockGone.finally(() => location.reload());
  });


  // ---- Offline: the service worker keeps this build's files (outbreak_sw.js) ----
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('outbreak_sw.js').then((registration) => {
      // A page of a new build asks at once for the worker that keeps it (the browser may wait to look).
      if (navigator.onLine) registration.update().catch((e) => console.warn('outbreak: no look for a new build', e));
      registration.addEventListener('updatefound', () => keep('outbreak: keeping a new build for playing offline'));
      return navigator.serviceWorker.ready;
    }).then(async () => {
      // Ready once this build's cache holds every file (a worker of an older build may still be in charge).
      for (let i = 0; i < 1200 && !(await caches.has('outbreak-' + version)); ++i) await new Promise((r) => setTimeout(r, 100));
      outbreak.offlineReady = await caches.has('outbreak-' + version);
      if (outbreak.offlineReady) keep('outbreak: this build plays offline');
    }).catch((e) => console.warn('outbreak: the game cannot be kept for playing offline', e));
  }

  // ---- Reachability: the game asks navigator.onLine; the page says when it changes ----
  outbreak.online = navigator.onLine;
  for (const name of ['online', 'offline']) {
    window.addEventListener(name, () => { outbreak.online = navigator.onLine; keep(`outbreak: the network is ${name}`); });
  }

  // ---- Full screen and landscape, asked for on the first tap (the browser wants a gesture) ----
  const installed = () => window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
  function firstTap() {
    window.removeEventListener('pointerup', firstTap, true);
    const root = document.documentElement;
    const asked = outbreak.fullScreen = { fullScreen: 'pending', orientation: 'pending' };
    const lockLandscape = () => {
      if (!screen.orientation || !screen.orientation.lock) { asked.orientation = 'unsupported'; return; }
      screen.orientation.lock('landscape').then(() => { asked.orientation = 'granted'; },
                                                (e) => { asked.orientation = e.name || 'refused'; });
    };
    if (document.fullscreenElement || installed()) {
      asked.fullScreen = 'already';
      lockLandscape();
    } else if (root.requestFullscreen) {
      // Where the lock is refused, the notice to turn the phone stays up until it is turned.
      root.requestFullscreen({ navigationUI: 'hide' }).then(() => { asked.fullScreen = 'granted'; lockLandscape(); },
                                                            (e) => { asked.fullScreen = e.name || 'refused'; lockLandscape(); });
    } else {
      asked.fullScreen = 'unsupported';
      lockLandscape();
    }
  }
  window.addEventListener('pointerup', firstTap, true);

  // ---- The safe area: the CSS insets (notch, rounded corners, bars) in the canvas's pixels ----
  const probe = document.getElementById('safe');
  const canvas = document.getElementById('canvas');
  function readSafeArea() {
    const style = getComputedStyle(probe);
    const k = canvas.clientWidth > 0 && canvas.width > 0 ? canvas.width / canvas.clientWidth : ratio;
    outbreak.safeArea = ['paddingLeft', 'paddingRight', 'paddingTop', 'paddingBottom'].map((side) => Math.round((parseFloat(style[side]) || 0) * k));
  }
  for (const name of ['resize', 'orientationchange']) window.addEventListener(name, () => requestAnimationFrame(readSafeArea));
  setInterval(readSafeArea, 1000);   // The browser's bars come and go without a resize on some phones
  readSafeArea();

  // ---- "Add to home screen", where the browser lets the page offer it ----
  const offer = document.getElementById('install');
  let installPrompt = null;
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();   // Offered by our own button, not the browser's bar over the game
    if (installed()) return;
    installPrompt = event;
    outbreak.installOffered = true;
    offer.style.display = 'flex';
  });
  // Offered as the game opens; it goes with the first tap on the game, never standing over play.
  canvas.addEventListener('pointerdown', () => { offer.style.display = 'none'; });
  offer.querySelector('.add').addEventListener('click', async () => {
    offer.style.display = 'none';
    if (!installPrompt) return;
    const prompt = installPrompt;
    installPrompt = null;
    prompt.prompt();
    const choice = await prompt.userChoice.catch(() => null);
    outbreak.installChoice = choice ? choice.outcome : 'none';
  });
  offer.querySelector('.later').addEventListener('click', () => { offer.style.display = 'none'; });
  window.addEventListener('appinstalled', () => { offer.style.display = 'none'; installPrompt = null; });

  function load() {
    const script = document.createElement('script');
    script.src = versioned('outbreak.js');
    script.onerror = () => showMessage('The game could not be loaded.');
    document.body.appendChild(script);
  }
  if (!window.WebAssembly) {
    showMessage('This browser cannot run the game (it has no WebAssembly).');
  } else if (navigator.locks) {
    // One game per site at a time, as the desktop game refuses a second one on its data folder:
    // the saves are the site's, and two games writing them would lose one's progress.
    // A page reloaded or opened again may start a moment before the page it replaces has let go
    // of the lock: it waits a few seconds for it before it says another game is open.
    const refuse = () => {
      showMessage('Outbreak is already open in another tab or window. Close it there to play here.');
      outbreak.refused = true;
    };
    const waited = window.AbortSignal && AbortSignal.timeout ? { signal: AbortSignal.timeout(3000) } : { ifAvailable: true };
    lockGone = navigator.locks.request('outbreak-game', waited, (lock) => {
      if (!lock) return refuse();
      load();
      return new Promise((release) => { releaseLock = release; });   // Held until the page goes or the game starts again
    }).catch(refuse);
  } else {
    load();
  }
})();

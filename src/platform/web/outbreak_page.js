// The page around the game: the loading bar, the saves kept in the browser's IndexedDB, one game
// per site at a time, and what the browser tests read (window.outbreak).
//
// Page parameters: ?autoplay=N plays N missions with the game's bot (--autoplay);
// ?pixelratio=R caps the canvas's pixels per CSS pixel (2 unless given).
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const savesFolder = '/saves';   // The game's data folder (settings store, log, baked meshes)
  const storeEveryMs = 100;       // At most one store of the saves this often while the page is shown

  // What the tests read: frames drawn, when the first came, the saves made, the game's lines.
  const outbreak = window.outbreak = {
    frames: 0, firstFrameMs: -1, saves: 0, lastSaveMs: 0, lines: [], status: -1, ready: false,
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
  function ended(line) {
    const m = /^outbreak: the run ended with status (\d+)/.exec(line);
    if (!m) return;
    outbreak.status = Number(m[1]);
    saveNow();
  }

  function load() {
    const script = document.createElement('script');
    script.src = 'outbreak.js';
    script.onerror = () => showMessage('The game could not be loaded.');
    document.body.appendChild(script);
  }
  if (!window.WebAssembly) {
    showMessage('This browser cannot run the game (it has no WebAssembly).');
  } else if (navigator.locks) {
    // One game per site at a time, as the desktop game refuses a second one on its data folder:
    // the saves are the site's, and two games writing them would lose one's progress.
    navigator.locks.request('outbreak-game', { ifAvailable: true }, (lock) => {
      if (!lock) {
        showMessage('Outbreak is already open in another tab or window. Close it there to play here.');
        outbreak.refused = true;
        return undefined;
      }
      load();
      return new Promise(() => {});   // Held until the page goes
    });
  } else {
    load();
  }
})();

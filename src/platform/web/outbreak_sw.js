// The game's files kept in the browser, so that once loaded it starts with no network.
//
// Each build is one cache, "outbreak-<version>", the version a hash of the build's files
// (cmake/web_offline.cmake writes it and the list below into this file). The page asks for the
// game's files with "?v=<version>", so a page only ever gets the files of its own build: a new
// build's files are other addresses, never mixed with the old. The page itself is asked of the
// network first (a new build is taken on the next load), from the cache when there is none.
'use strict';
const VERSION = '@OB_WEB_VERSION@';
const CACHE = 'outbreak-' + VERSION;
const FILES = [@OB_WEB_FILES@];
const PAGE = 'outbreak.html';
const PAGE_WAIT_MS = 4000;   // A network slower than this to answer for the page counts as none

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();   // The pages already open keep the files they loaded; the next load is this build's
  })());
});

// The builds before this one go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('outbreak-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function page(request) {
  const cache = await caches.open(CACHE);
  try {
    const answer = await Promise.race([
      fetch(request, { cache: 'no-store' }),
      new Promise((resolve, reject) => setTimeout(() => reject(new Error('slow')), PAGE_WAIT_MS)),
    ]);
    if (answer.ok) return answer;
  } catch (e) { /* no network: the kept page */ }
  return (await cache.match(PAGE)) || Response.error();
}

async function file(request) {
  const kept = await caches.match(request);   // Any build's: the address names the build
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? page(request) : file(request));
});

// What the page's tests read: the build this worker keeps.
self.addEventListener('message', (event) => {
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(VERSION);
});

// What the browser tests and benchmarks share: a static server for the build folder on loopback,
// and Debian's Chromium (never a downloaded one).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
                '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// Serves the folder's files, and `extra` (a name -> text map) beside them; `onRequest` hears every
// address asked for. Resolves to the server.
export function serve(folder, extra = {}, onRequest = null) {
  const server = http.createServer((req, res) => {
    if (onRequest) onRequest(req.url);
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'outbreak.html';
    if (Object.hasOwn(extra, name)) {
      res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'text/plain', 'Cache-Control': 'no-store' }).end(extra[name]);
      return;
    }
    const file = path.join(folder, name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function findChromium() {
  if (process.env.OB_CHROMIUM) return process.env.OB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) { /* next */ }
  }
  throw new Error('no chromium on PATH (set OB_CHROMIUM)');
}

// Chromium's switches for a quiet test browser: nothing fetched from anywhere but the page's server.
export const quietSwitches = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                              '--no-first-run', '--disable-quic'];

// The cases of a browser test: check(name, body) runs one (body resolves to a note for its line;
// `only`, a pattern, runs just those named so), failed(why) counts a failure outside any case, and
// finish() prints the last line that scripts/test reads ("N passed, M failed") and exits with it.
export function cases(only = null) {
  const results = [];
  async function check(name, body) {
    if (only && !only.test(name)) return;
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
  function failed(why) {
    results.push(false);
    console.log(`FAIL ${why}`);
  }
  function finish() {
    const passed = results.filter(Boolean).length;
    console.log(`${passed} passed, ${results.length - passed} failed`);
    process.exit(results.length - passed === 0 && results.length > 0 ? 0 : 1);
  }
  return { check, failed, finish };
}

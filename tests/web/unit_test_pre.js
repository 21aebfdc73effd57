// The unit tests under node see the machine's folders where they are (temporary folders, the
// source tree, the fonts), the game's data at /content as the page has it, and the environment
// CTest sets (emscripten's getenv reads its own table, not node's). Plain old JavaScript:
// emscripten's minifier reads no newer syntax.
Module['preRun'] = (Module['preRun'] || []).concat(function() {
  var host = require('fs');
  host.readdirSync('/').forEach(function(name) {
    var path = '/' + name;
    if (name === 'dev' || name === 'proc' || name === 'sys') return;
    var stat = host.statSync(path, {throwIfNoEntry: false});
    if (!stat || !stat.isDirectory()) return;
    if (!FS.analyzePath(path).exists) FS.mkdir(path);
    FS.mount(NODEFS, {root: path}, path);
  });
  var content = (process.env.OB_SOURCE_DIR || '') + '/src/content';
  if (process.env.OB_SOURCE_DIR && host.existsSync(content)) {
    FS.mkdir('/content');
    FS.mount(NODEFS, {root: content}, '/content');
  } else {
    console.error('no game data at /content: OB_SOURCE_DIR names no source tree (ctest sets it)');
  }
  FS.chdir(process.cwd());
  Object.assign(ENV, process.env);
});

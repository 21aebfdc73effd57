// The unit tests under node see the machine's folders where they are (temporary folders, the
// source tree, the fonts), the game's data at /content as the page has it (the build's navigation
// mesh of the town among it), and the environment CTest sets (emscripten's getenv reads its own
// table, not node's). Plain old JavaScript: emscripten's minifier reads no newer syntax.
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
  // The game's data laid out as the page packs it: the source tree's content (its folders mounted,
  // its files linked to where the machine's are) and the town's navigation mesh the build made.
  var content = (process.env.OB_SOURCE_DIR || '') + '/src/content';
  if (process.env.OB_SOURCE_DIR && host.existsSync(content)) {
    FS.mkdir('/content');
    host.readdirSync(content).forEach(function(name) {
      var from = content + '/' + name;
      if (host.statSync(from).isDirectory()) {
        FS.mkdir('/content/' + name);
        FS.mount(NODEFS, {root: from}, '/content/' + name);
      } else {
        FS.symlink(from, '/content/' + name);
      }
    });
    var meshes = (process.env.OB_BINARY_DIR || '') + '/data/navmesh';
    if (process.env.OB_BINARY_DIR && host.existsSync(meshes) && !FS.analyzePath('/content/navmesh').exists) {
      FS.mkdir('/content/navmesh');
      FS.mount(NODEFS, {root: meshes}, '/content/navmesh');
    }
  } else {
    console.error('no game data at /content: OB_SOURCE_DIR names no source tree (ctest sets it)');
  }
  FS.chdir(process.cwd());
  Object.assign(ENV, process.env);
});

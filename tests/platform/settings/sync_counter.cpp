/*
 * Puts a forwarding VFS in front of SQLite's default one and tallies each xSync by the thread that
 * makes it. The constructor looks up the default layer, fills g_counting and registers it as the
 * new default. From then on vfsOpen wraps every file in a CountingFile, whose method table leads
 * to the file functions here and through them to the real file. SQLite calls back through plain
 * function pointers, so the state lives in globals shared by all instances, and only one counter
 * may exist at a time.
 */
#include "sync_counter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace ob::test {
namespace {

// Atomic because several threads may sync at the same moment while the test reads the totals.
std::atomic<int> g_onThread{0};
std::atomic<int> g_elsewhere{0};
std::thread::id g_thread;
// Zero means no added delay.
std::atomic<long long> g_slowElsewhereMs{0};
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_counting = {};

// A file of the counting layer: its own header, then the real layer's file in the same block.
struct CountingFile {
  // Must stay the first member: SQLite sees only a sqlite3_file*, and the casts in real() and
  // vfsOpen rely on both addresses being equal.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int fileClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int fileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  return real(f)->pMethods->xRead(real(f), buf, n, at);
}
int fileWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
// Counts before forwarding, so a sync that fails is counted as well. The real layer's result goes
// back unchanged.
int fileSync(sqlite3_file* f, int flags) {
  const bool here = std::this_thread::get_id() == g_thread;
  (here ? g_onThread : g_elsewhere).fetch_add(1);
  // Sleeps on the syncing thread ahead of the real sync, so the delay adds to the sync's own time.
  if (!here && g_slowElsewhereMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_slowElsewhereMs.load()));
  return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int fileCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

// Filled by position, so the order must match sqlite3_io_methods. Version 3 tells SQLite that the
// shared memory and fetch entries are present.
const sqlite3_io_methods kMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

// SQLite allocates szOsFile bytes for f; the wrapper takes the front and the real file starts
// right behind it.
int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  CountingFile* file = reinterpret_cast<CountingFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  // SQLite calls a file's methods only through a non-null pMethods, so the table is set only when
  // the open succeeded and the real file has methods.
  file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &kMethods : nullptr;
  // kMethods promises version 3, so SQLite may call entries that an older real table doesn't have.
  if (file->base.pMethods && file->real->pMethods->iVersion < 3) ADD_FAILURE() << "the real file layer is too old";
  return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_real->xDlSym(g_real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

SyncCounter::SyncCounter() {
  // Null asks for the current default. This has to run before the registration below, or
  // g_counting would forward to itself.
  g_real = sqlite3_vfs_find(nullptr);
  g_thread = std::this_thread::get_id();
  reset();
  g_counting = {};
  // Version 2 covers xCurrentTimeInt64 but not the system call hooks of version 3, which stay
  // null.
  g_counting.iVersion = 2;
  // Room for both files in one block: with a 16-byte wrapper and a real file of 120 bytes, SQLite
  // allocates 136.
  g_counting.szOsFile = static_cast<int>(sizeof(CountingFile)) + g_real->szOsFile;
  g_counting.mxPathname = g_real->mxPathname;
  g_counting.zName = "ob-sync-counter";
  g_counting.xOpen = vfsOpen;
  g_counting.xDelete = vfsDelete;
  g_counting.xAccess = vfsAccess;
  g_counting.xFullPathname = vfsFullPathname;
  g_counting.xDlOpen = vfsDlOpen;
  g_counting.xDlError = vfsDlError;
  g_counting.xDlSym = vfsDlSym;
  g_counting.xDlClose = vfsDlClose;
  g_counting.xRandomness = vfsRandomness;
  g_counting.xSleep = vfsSleep;
  g_counting.xCurrentTime = vfsCurrentTime;
  g_counting.xGetLastError = vfsGetLastError;
  g_counting.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  // The 1 makes it the default. SQLite keeps the pointer, which is why g_counting is static.
  EXPECT_EQ(sqlite3_vfs_register(&g_counting, 1), SQLITE_OK);
}

SyncCounter::~SyncCounter() {
  // The delay is global and would otherwise carry over to the next counter.
  g_slowElsewhereMs = 0;
  sqlite3_vfs_unregister(&g_counting);
  // Registering a VFS that is already registered is allowed; here it just makes the real one the
  // default again.
  sqlite3_vfs_register(g_real, 1);
}

int SyncCounter::onThisThread() const { return g_onThread.load(); }
int SyncCounter::elsewhere() const { return g_elsewhere.load(); }
void SyncCounter::slowSyncsElsewhere(std::chrono::milliseconds extra) { g_slowElsewhereMs = extra.count(); }
// Clears the counts only; the delay and the remembered thread stay as they are.
void SyncCounter::reset() {
  g_onThread = 0;
  g_elsewhere = 0;
}

}  // namespace ob::test

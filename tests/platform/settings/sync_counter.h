// Counts the disk syncs SQLite asks for, by thread: while a SyncCounter exists, SQLite's default
// file layer is a thin one that passes every call to the real one and counts the syncs. Only
// connections opened while it exists are counted.
#pragma once
#include <chrono>
#include <thread>

namespace ob::test {

class SyncCounter {
 public:
  SyncCounter();                 // Installs the counting layer; the calling thread is "this thread"
  ~SyncCounter();                // Puts SQLite's own layer back as the default
  SyncCounter(const SyncCounter&) = delete;
  SyncCounter& operator=(const SyncCounter&) = delete;

  int onThisThread() const;      // Syncs asked for by the thread that made the counter
  int elsewhere() const;         // Syncs asked for by any other thread
  void reset();
  // Every sync asked for by another thread takes at least this long, as on a slow disk.
  void slowSyncsElsewhere(std::chrono::milliseconds extra);
};

}  // namespace ob::test

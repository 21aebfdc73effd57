// What the sanitizer build of the executable knows by itself, so that a run by hand reports the
// same as the tests: the leaks of system libraries that are not the game's to fix.
#if defined(__SANITIZE_ADDRESS__)

// Read by LeakSanitizer at start-up, before any suppression file named in LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions() {
  // SDL's desktop-bus connection (X11 sessions) keeps a buffer it never frees.
  return "leak:libdbus-1.so\n";
}

#endif

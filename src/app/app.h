// The game executable: options, and the two ways to run it (window or headless).
#pragma once
#include <cstdint>
#include <string>

namespace ob::app {

struct Options {
  bool headless = false;       // No window, sound or GPU
  int frames = -1;             // Quit after this many frames; -1 runs until quit
  std::uint64_t seed = 12345;  // Random generator seed
  std::string dataDir;         // Settings store and logs; empty: the user's data folder
  std::string screenshot;      // Write the last drawn frame here as PNG before quitting
  int width = 1280;            // Window size in pixels
  int height = 720;
  bool help = false;
  bool stats = false;          // Window: print the renderer's counts and times once a second
};

// Parses the command line; on a bad option returns false with a message in error.
bool parseArgs(int argc, char** argv, Options& out, std::string& error);
const char* usage();

int runHeadless(const Options& options);   // Fixed 1/60 s frames on an explicit clock
int runWindowed(const Options& options);   // A window with drawing, sound and touch/mouse input

void registerScenes();                     // Every scene of the game, by number, on the running engine

}  // namespace ob::app

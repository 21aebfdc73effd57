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
  double screenshotAt = -1.0;  // Window: write it instead at the first frame this many seconds into the run; < 0 the last frame
  int width = 1280;            // Window size in pixels
  int height = 720;
  bool help = false;
  bool demo = false;           // Start in the renderer demo instead of the main menu
  std::string menuPanel;       // Open this menu panel on the first frame ("settings", ...); empty: none
  std::string gameMoment;      // Jump to this moment of the game scene after a second ("shop", ...)
  int level = 0;               // Store this mission as "Level" before starting; 0 leaves the store alone
  int scene = 0;               // The scene to start in: 0 the menu, 1 the game (with the stored mission)
  bool stats = false;          // Window: print the renderer's counts and times once a second
  bool autoplay = false;       // A bot plays from the menu through the missions (autoplay.h)
  int autoplayMissions = 10;   // Missions it plays before quitting
  std::string record;          // Record the run's input here (replay.h)
  std::string replay;          // Play this recording back instead of taking input (replay.h)
  std::string autoplaySkill = "expert";   // How the bot plays: "expert" or "novice" (autoplay.h)
  int autoplayEndless = 120;   // Seconds of game time it plays on after mission 10; 0 none
  int menuTrips = 0;           // Window: round trips from the menu into a game and back, then quit (menu_trips.h); 0 none
  std::string menuShots;       // Window: write the first drawn frame of every menu as <dir>/menu-<n>.png, n from 0
  std::string frameLog;        // Window: write every frame's times here, a line a frame (windowed.cpp); empty: none
  // Not an option: how a replayed run's full-screen advertisements ended (kAdPages...); empty as
  // this run's backend has them end (headless they close themselves, in a window the player does).
  std::string adPages;
};

inline constexpr const char* kAdPagesCloseThemselves = "close-themselves";
inline constexpr const char* kAdPagesWaitForClose = "wait-for-close";

// Parses the command line; on a bad option returns false with a message in error.
bool parseArgs(int argc, char** argv, Options& out, std::string& error);
// Makes the data folder (--data-dir, or the user's data folder) when it is missing and sets
// options.dataDir to it; false with a message when it names something else than a folder, cannot
// be made, or is too long a path for the settings file.
bool prepareDataFolder(Options& options, std::string& error);
const char* usage();

// Exit statuses: 0 done; 1 a screenshot could not be written, or another game uses the data
// folder (nothing is run then); 2 a bad command line or data folder, or a --record file that
// cannot be written; 3 the autoplay got stuck or stopped before its missions were played;
// 4 (kReplayRefused) a recording that cannot be played back (damaged, or made by another build)
// or whose replay went another way; 5 (kProgressNotSaved) values written during the run could not
// be saved (a read-only or full data folder, a settings file that cannot be opened); 6
// (kDataRefused) the game's own data (the tuning file) is missing or damaged, so the scene that
// needs it refused to start.
constexpr int kReplayRefused = 4;
constexpr int kProgressNotSaved = 5;
constexpr int kDataRefused = 6;
int runHeadless(const Options& options);   // Fixed 1/60 s frames on an explicit clock
int runWindowed(const Options& options);   // A window with drawing, sound and touch/mouse input

// Stores --level when given, then loads the starting scene (--scene) at once.
void startFirstScene(const Options& options);
// When a scene of the run refused to start (refuseScene): says why on stderr and answers
// kDataRefused; else 0.
int refusedSceneStatus();
void registerScenes(const Options& options);   // Every scene of the game, by number, on the running engine; 0 starts
void buildDemoScene();                         // The renderer demo (--demo)

// Milliseconds since the program started. The first frame drawn is logged with it ("start: the
// first frame ..."), which scripts/bench-start times from outside.
double millisecondsSinceStart();

}  // namespace ob::app

// The game's sound effects and music, synthesised in code: noise bursts, filtered and decaying,
// oscillators with glides and formant filters, layered into engine clips (platform/audio).
// Deterministic: every sound has its own fixed seed, so a build always makes the same samples.
// Every clip is mono, peaks at most at kPeak and is named after its field ("GlockShot", ...).
//
// Making the whole set takes a tenth of a second or more, too long for a frame: the build renders
// it into files (tools/outbreak_data: writeSounds), and the game reads them a few a frame
// (SoundsReader), making clips in code, a few a frame too, only where the files are missing (the
// browser build) or damaged.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"

namespace ob::content {

constexpr float kPeak = 0.9f;   // The loudest sample of any clip (headroom under 1)

struct Sounds {
  // One shot per gun, and the click of an empty one.
  ClipPtr GlockShot, MP5KShot, M870Shot, AKMShot, DryFire;
  // Reload mechanics, as the per-gun relays name them.
  ClipPtr MagOut, MagIn, SlideReleased, SlideDraw, Bolt, ShellInsert, Pump;
  ClipPtr ShellDrop;                               // An empty case bouncing on the ground
  std::vector<ClipPtr> StepsStreet, StepsLab;      // Footsteps on asphalt and on laboratory tiles, a few of each
  std::vector<ClipPtr> ZombieGroans;               // Idle groans
  ClipPtr ZombieAttack, ZombieDeath, SpiderAttack, SpiderDeath, MutantAttack, MutantDeath;
  ClipPtr DogBark, DogDeath;
  ClipPtr BulletHit, Ricochet;                     // A bullet into flesh; off a hard surface
  std::vector<ClipPtr> PlayerHit;                  // The player's grunts when struck
  ClipPtr DroneShot, DroneHum, DroneDeath;
  ClipPtr Beep;                                    // A countdown beep
  ClipPtr Door;                                    // A sliding gate or door
  ClipPtr Purchase;                                // A purchase chime
  ClipPtr ButtonClick;                             // An interface button
  ClipPtr MusicOutside, MusicLab;                  // Loops: they end where they begin

  std::vector<ClipPtr> all() const;                // Every clip above, once each
};

Sounds makeSounds();

// Every clip of a set by its name, in the order of all(): "GlockShot", ..., "StepStreet1" .. 3,
// "StepLab1" .. 3, "ZombieGroan1", "ZombieGroan2", "PlayerHit1", "PlayerHit2". The lists are
// sized first, so f may fill an empty set.
void forEachSound(Sounds& set, const std::function<void(const std::string& name, ClipPtr& clip)>& f);

// Every clip as "<folder>/<name>.wav" (32-bit float, the samples exactly); false, with why in
// error, when one cannot be written.
bool writeSounds(const Sounds& set, const std::string& folder, std::string& error);

// The set from the files writeSounds wrote; made in code when the folder holds none (one line),
// and from a missing or damaged file on (one warning naming it). The same samples either way.
Sounds loadSounds(const std::string& folder);

// The same a few clips at a time, for a load spread over frames: each readSome() reads (or makes)
// clips until about `bytes` of samples are in (at least one), and answers true once the set is whole.
class SoundsReader {
 public:
  explicit SoundsReader(std::string folder);
  SoundsReader(const SoundsReader&) = delete;   // Holds places inside its own set
  SoundsReader& operator=(const SoundsReader&) = delete;
  bool readSome(std::size_t bytes);
  Sounds take() { return std::move(set_); }   // Once readSome() has answered true

 private:
  std::string folder_;
  std::vector<std::pair<std::string, ClipPtr*>> slots_;   // Into set_, by name
  std::size_t next_ = 0;
  Sounds set_;
  bool making_ = false;   // In code from here on: no folder, or a file missing or damaged
};
// Single clips of the set, for a scene that needs only these (the menu): the same samples as
// makeSounds() gives them. The music is made (or read from the build's rendering) once a process
// and shared with the game scene's set, so it is never made twice.
ClipPtr makeMusicOutside();
ClipPtr makeButtonClick();
ClipPtr gunShot(std::string_view weaponName);      // "Glock", "MP5K", "M870", "AKM"; null for other names

}  // namespace ob::content

// The game's sound effects and music, synthesised in code: noise bursts, filtered and decaying,
// oscillators with glides and formant filters, layered into engine clips (platform/audio).
// Deterministic: every sound has its own fixed seed, so a build always makes the same samples.
// Every clip is mono, peaks at most at kPeak and is named after its field ("GlockShot", ...).
//
// Making the whole set takes a fraction of a second; do it once at start-up (makeSounds) and hand
// the clips to the components that play them.
#pragma once
#include <string_view>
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
// Single clips of the set, for a scene that needs only these (the menu): the same samples as
// makeSounds() gives them.
ClipPtr makeMusicOutside();
ClipPtr makeButtonClick();
ClipPtr gunShot(std::string_view weaponName);      // "Glock", "MP5K", "M870", "AKM"; null for other names

}  // namespace ob::content

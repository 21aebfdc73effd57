// GlobalSoundManager: the game scene's singleton for announcer and interface cues, and the table
// of those cue clips, so any component can name a cue without holding its own clip.
// It sits on the scene object named "GlobalSoundManager". Play works as SoundManager's does
// (sound_manager.h): one fresh source per call, removed after the clip's length in scaled time,
// nothing at all while "Sound" is off.
#pragma once
#include <vector>

#include "game/singleton.h"
#include "game/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {

class GlobalSoundManager : public Component, public Singleton<GlobalSoundManager> {
 public:
  ClipPtr NewCreature;                  // Continuing to mission 3, 5, 6 or 9 for the first time
  ClipPtr HeadShot;                     // One of three random cues at the end of the countdown
  ClipPtr BraceYourself;                // One of three random cues at the end of the countdown
  ClipPtr GameplayTip;                  // One of three random cues at the end of the countdown
  ClipPtr FollowInstructions;           // When the countdown starts
  ClipPtr WeaponUnlock;                 // A gun became available for purchase
  ClipPtr LabDoorUnlocked;              // The laboratory opened
  ClipPtr Door;                         // The player enters or leaves a gate's volume
  ClipPtr BuySound;                     // A purchase paid by a rewarded video went through
  ClipPtr LowAmmo;                      // Reserve empty and the magazine at half
  ClipPtr DogBark;                      // Played by the dog through its own source
  std::vector<ClipPtr> PlayerHitSound;  // PlayerHit picks one at random
  ClipPtr MissionFailed;                // Held for the scene; nothing plays it
  ClipPtr AdNotAvailable;               // Held for the scene; nothing plays it
  ClipPtr NewZombieDeath;               // Held for the scene; nothing plays it

  void awake() override { registerInstance(this); }

  void Play(const ClipPtr& clip) { playOnce(*this, clip); }
  void PlayerHit();                     // A random entry of PlayerHitSound
  static GlobalSoundManager* Get();     // The component on the object named "GlobalSoundManager", or null

  MessageTable messages() const override;
};

}  // namespace ob::game

// Declared for callers; its own issue fills it in.
#pragma once
#include "game/singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {

class GameManager : public ob::Component, public Singleton<GameManager> {
 public:
  bool isRevived = false;         // Set by the revive; the player restores itself and clears it
  bool isInvincible = false;      // The protection window after a revive
  bool CanMove = true;            // Player movement allowed
  bool PlayerisInLab = false;     // The player stands in the laboratory volume
  Ref<AudioSource> Source;        // Background music
  ClipPtr BG_Default;             // Music outside the laboratory
  ClipPtr BG_Lab;                 // Music inside the laboratory

  void awake() override { registerInstance(this); }
  void GameOver() {}
};

}  // namespace ob::game

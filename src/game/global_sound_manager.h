// Declared for callers; its own issue fills it in.
#pragma once
#include "game/singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {

class GlobalSoundManager : public ob::Component, public Singleton<GlobalSoundManager> {
 public:
  ClipPtr DogBark;   // Played by the dog through its own audio source

  void awake() override { registerInstance(this); }
  void Play(const ClipPtr& /*clip*/) {}
};

}  // namespace ob::game

// Declared for callers; its own issue fills it in.
#pragma once
#include "game/saved_progress.h"
#include "game/singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/settings/settings.h"

namespace ob::game {

class GlobalSoundManager : public Component, public Singleton<GlobalSoundManager> {
 public:
  ClipPtr BuySound;   // A purchase paid by a rewarded video went through
  ClipPtr LowAmmo;    // Empty reserve and a half-full magazine

  void awake() override { registerInstance(this); }
  void Play(const ClipPtr& clip) {
    if (Settings::getInt(saved::kSound) != 0) return;
    AudioSource* source = gameObject().addComponent<AudioSource>();
    source->clip = clip;
    source->play();
  }
};

}  // namespace ob::game

// Declared for callers; its own issue fills it in.
#pragma once
#include "game/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/settings/settings.h"

namespace ob::game {

class SoundManager : public Component {
 public:
  void Play(const ClipPtr& clip) {
    if (Settings::getInt(saved::kSound) != 0) return;
    AudioSource* source = gameObject().addComponent<AudioSource>();
    source->clip = clip;
    source->play();
  }
};

}  // namespace ob::game

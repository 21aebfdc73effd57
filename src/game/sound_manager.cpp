#include "game/sound_manager.h"

#include "game/saved_progress.h"
#include "platform/settings/settings.h"

namespace ob::game {
namespace {

// Keeps one source until its clip has had time to finish, then removes it.
Routine RemoveSoundComponent(Ref<AudioSource> source, float seconds) {
  co_await waitSeconds(seconds);
  if (source) destroy(source.get());
}

}  // namespace

AudioSource* playOnce(Component& owner, const ClipPtr& clip) {
  if (!saved::switchOn(saved::kSound)) return nullptr;
  if (!clip) return nullptr;
  AudioSource* source = owner.gameObject().addComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = clip;
  source->play();
  owner.startRoutine(RemoveSoundComponent(Ref<AudioSource>(source), clip->length()));
  return source;
}

}  // namespace ob::game

// The per-gun sound relays: each gun model's animation events also reach one of these on the gun's
// object, which plays the matching mechanical sound through its SoundManager.
#pragma once
#include "game/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {

// What the four relays share: the gun's sound manager and playing a clip through it.
class GunSoundRelay : public Component {
 public:
  Ref<SoundManager> soundManager;

 protected:
  void play(const ClipPtr& clip) { if (soundManager) soundManager->Play(clip); }
};

class AKM : public GunSoundRelay {
 public:
  ClipPtr magOutSound;
  ClipPtr magInSound;
  ClipPtr boltSound;
  MessageTable messages() const override;

 private:
  void OnDraw() { play(boltSound); }
  void OnMagOut() { play(magOutSound); }
  void OnMagIn() { play(magInSound); }
  void OnBoltPulled() { play(boltSound); }
};

class Glock : public GunSoundRelay {
 public:
  ClipPtr magOutSound;
  ClipPtr magInSound;
  ClipPtr slideReleasedSound;
  ClipPtr slideDrawSound;
  MessageTable messages() const override;

 private:
  void OnDraw() { play(slideDrawSound); }
  void OnMagOut() { play(magOutSound); }
  void OnMagIn() { play(magInSound); }
  void OnBoltPulled() { play(slideReleasedSound); }
};

class MP5K : public GunSoundRelay {
 public:
  ClipPtr magOutSound;
  ClipPtr magInSound;
  ClipPtr boltSound;
  MessageTable messages() const override;

 private:
  void OnDraw() { play(boltSound); }
  void OnMagOut() { play(magOutSound); }
  void OnMagIn() { play(magInSound); }
  void OnBoltPulled() { play(boltSound); }
};

class M870 : public GunSoundRelay {
 public:
  ClipPtr insertSound;
  ClipPtr pumpSound;
  MessageTable messages() const override;

 private:
  void OnAmmoInsertion() { play(insertSound); }
  void OnPump() { play(pumpSound); }
};

}  // namespace ob::game

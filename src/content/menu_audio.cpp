/*
 * Gets the menu's clips in one step and wires them to a Menu in another, so loadClips must run
 * before buildAudio. Both sources sit on children of the menu's own object.
 */
#include "content/menu_audio.h"

#include "content/synth.h"
#include "game/menu.h"
#include "platform/core/data_root.h"

namespace ob::content::menu_ui {

Clips loadClips() {
  Clips c;
  c.voices = loadVoices(nullptr, dataPath("voices"));
  c.music = makeMusicOutside();
  c.click = makeButtonClick();
  return c;
}

void buildAudio(game::Menu& menu, const Clips& clips) {
  GameObject* music = createObject("MenuMusic", &menu.gameObject());
  AudioSource* source = music->addComponent<AudioSource>();
  source->clip = clips.music;
  source->loop = true;
  source->channel = AudioChannel::Music;
  menu.MenuSource = source;
  AudioSource* shot = createObject("MenuShot", &menu.gameObject())->addComponent<AudioSource>();
  // This source gets no clip here and must not start by itself, unlike the looping music; the
  // Menu's clip fields hold what there is to play.
  shot->playOnAwake = false;
  menu.MenuShot = shot;
  menu.clip_Description = clips.voices.MenuDescription;
  menu.clip_MissionSelect = clips.voices.MenuMissionSelect;
  menu.clip_Setting = clips.voices.MenuSetting;
  menu.clip_RateUs = clips.voices.MenuRateUs;
  menu.clip_Quit = clips.voices.MenuQuit;
  menu.clip_Button = clips.click;
}

}  // namespace ob::content::menu_ui

/*
 * Checks that a set of settings controls is wired as its users expect, reporting each problem as a
 * content error that starts with the caller's own place name.
 */
#include "content/settings_check.h"

#include <string>

#include "platform/core/scene.h"

namespace ob::content {
namespace {

// Returns early on a missing slider because the range test reads through it. The comparison is
// exact, so the builder must set the very same limits; range is only the text for the message and
// has to be kept in line with min and max.
void checkSlider(const Ref<Slider>& s, float min, float max, const char* range, std::string_view where, const char* name) {
  if (!s) return contentError(std::string(where) + ": no " + name + " slider");
  if (s->minValue != min || s->maxValue != max)
    contentError(std::string(where) + ": the " + name + " slider's range is not " + range);
}

// Child 0 is the "on" picture and child 1 the "off" one. Only the count is tested, not their
// order.
void checkSwitch(const Ref<Button>& b, std::string_view where, const char* name) {
  if (!b) return contentError(std::string(where) + ": no " + name + " switch");
  if (b->transform().childCount() < 2)
    contentError(std::string(where) + ": the " + name + " switch needs two pictures, on then off");
}

}  // namespace

void checkSettingsControls(const game::SettingsControls& c, std::string_view where) {
  checkSlider(c.slider_LookSensitivity, -1.0f, 1.0f, "-1..1", where, "look speed");
  checkSwitch(c.button_InvertLook, where, "inverted look");
  checkSlider(c.slider_MusicVolume, 0.0f, 1.0f, "0..1", where, "music volume");
  checkSlider(c.slider_EffectsVolume, 0.0f, 1.0f, "0..1", where, "effects volume");
  // This button steps through several caps, so its caption shows the state instead of an on/off
  // pair.
  if (!c.button_FrameCap || !c.text_FrameCap) contentError(std::string(where) + ": no frame-rate button with its caption");
  checkSwitch(c.button_LeftHanded, where, "left-handed");
  checkSwitch(c.button_Fullscreen, where, "fullscreen");
  if (!c.group_Fullscreen) contentError(std::string(where) + ": no object holding the fullscreen switch");
}

}  // namespace ob::content

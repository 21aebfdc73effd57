/*
 * Fills a Voices object with one clip per name in kVoiceNames and finds clips in it again by name.
 * Loading and lookup both go through slot, so a new spoken line needs its name in kVoiceNames, a
 * field in Voices and a row in kFields. A load that fails ends in a silent clip and an entry in
 * missing, not in an error for the caller.
 */
#include "content/voices.h"

#include <filesystem>

#include "platform/core/data_root.h"
#include "platform/core/log.h"

namespace ob::content {
namespace {

// The field that holds each name; Countdown entries are handled by number.
ClipPtr* slot(Voices& v, std::string_view name) {
  struct Entry {
    std::string_view name;
    ClipPtr Voices::*field;
  };
  static constexpr Entry kFields[] = {
      {"FollowInstructions", &Voices::FollowInstructions}, {"BraceYourself", &Voices::BraceYourself},
      {"GameplayTip", &Voices::GameplayTip},               {"HeadShot", &Voices::HeadShot},
      {"NewCreature", &Voices::NewCreature},               {"WeaponUnlock", &Voices::WeaponUnlock},
      {"LabDoorUnlocked", &Voices::LabDoorUnlocked},       {"LowAmmo", &Voices::LowAmmo},
      {"MissionComplete", &Voices::MissionComplete},       {"MissionFailed", &Voices::MissionFailed},
      {"AdNotAvailable", &Voices::AdNotAvailable},         {"Survive", &Voices::Survive},
      {"MenuDescription", &Voices::MenuDescription},       {"MenuMissionSelect", &Voices::MenuMissionSelect},
      {"MenuSetting", &Voices::MenuSetting},               {"MenuRateUs", &Voices::MenuRateUs},
      {"MenuQuit", &Voices::MenuQuit}};
  for (const Entry& e : kFields)
    if (e.name == name) return &(v.*e.field);
  static constexpr std::string_view kNumbers[] = {"One", "Two", "Three", "Four", "Five"};
  // "Three" matches at i = 2 and gives Countdown[2], which keeps the rule that Countdown[n - 1]
  // says n.
  for (std::size_t i = 0; i < 5; ++i)
    if (kNumbers[i] == name) return &v.Countdown[i];
  return nullptr;
}

}  // namespace

std::string voicesDir() { return dataPath("voices"); }

ClipPtr Voices::byName(std::string_view name) const {
  // The cast lets const lookups share slot, which only forms an address; nothing is written
  // through it here.
  ClipPtr* s = slot(const_cast<Voices&>(*this), name);
  return s ? *s : nullptr;
}

Voices loadVoices(std::vector<std::string>* missing, const std::string& folder) {
  const std::string dir = folder.empty() ? voicesDir() : folder;
  Voices v;
  std::error_code ec;
  // With ec passed in, a folder that can't be examined reads as false instead of throwing.
  const bool folderThere = std::filesystem::is_directory(dir, ec);
  if (!folderThere) log::warning("voices: no folder \"%s\"; every spoken line is silent", dir.c_str());
  for (const std::string_view name : kVoiceNames) {
    const std::string path = dir + "/" + std::string(name) + ".wav";
    ClipPtr clip = folderThere ? AudioClip::loadWav(path) : AudioClip::silence(std::string(name), 0.0f);
    if (clip->frames() == 0 && missing) missing->push_back(path);
    if (ClipPtr* s = slot(v, name)) *s = std::move(clip);
  }
  return v;
}

}  // namespace ob::content

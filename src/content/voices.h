// The announcer's and the menu's spoken lines: small WAV files under src/content/voices/, made by
// scripts/make-voices (espeak-ng and sox) and committed, so the game reads them as plain clips.
// Each clip is named after its file ("HeadShot.wav" is the clip "HeadShot").
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

namespace ob::content {

// Every line the game speaks, by file name without ".wav".
constexpr std::array<std::string_view, 22> kVoiceNames = {
    "FollowInstructions", "BraceYourself", "GameplayTip",     "HeadShot",          "NewCreature", "WeaponUnlock",
    "LabDoorUnlocked",    "LowAmmo",       "MissionComplete", "MissionFailed",     "AdNotAvailable", "Survive",
    "One",                "Two",           "Three",           "Four",              "Five",        "MenuDescription",
    "MenuMissionSelect",  "MenuSetting",   "MenuRateUs",      "MenuQuit"};

struct Voices {
  // The announcer's cues, as the global sound manager names them.
  ClipPtr FollowInstructions, BraceYourself, GameplayTip, HeadShot, NewCreature, WeaponUnlock, LabDoorUnlocked, LowAmmo;
  ClipPtr MissionComplete, MissionFailed, AdNotAvailable, Survive;
  std::array<ClipPtr, 5> Countdown;   // "One" .. "Five": Countdown[n - 1] says n
  // The main menu's lines.
  ClipPtr MenuDescription, MenuMissionSelect, MenuSetting, MenuRateUs, MenuQuit;

  ClipPtr byName(std::string_view name) const;   // Null for an unknown name
};

// Reads every line from folder (default: voicesDir()). A missing or unreadable file
// becomes a silent clip of length 0 (with the engine's one warning) and its path is added to
// missing, for the scene's content check; nothing is ever left null.
Voices loadVoices(std::vector<std::string>* missing = nullptr, const std::string& folder = {});
std::string voicesDir();   // The data root's voices folder (platform/core/data_root.h)

}  // namespace ob::content

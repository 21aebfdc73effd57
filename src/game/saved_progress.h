// Saved progress: every key the game keeps in the settings store, with its type and meaning.
// Readers use the plain reads (ob::Settings::getInt/getFloat/getString, platform/settings/settings.h),
// which give 0, 0.0f or the empty text for an absent key or a value of another type; every key
// below reads so on a fresh install. Each key is read and written with the one type given here.
// Keys are spelled exactly as saved: renaming one loses that value on every installed game.
#pragma once
#include <string_view>

#include "platform/settings/settings.h"

namespace ob::game::saved {

// On/off switches ("Sound", "Music", "Vibration") have inverted sense, so that an absent key means
// on. Every reader and writer of a switch goes through these two, never the stored numbers.
inline constexpr int kSwitchOn = 0;
inline constexpr int kSwitchOff = 1;

// True when the switch under that key is on.
inline bool switchOn(std::string_view key) { return Settings::getInt(key) == kSwitchOn; }

// Stores the switch under that key as on or off.
inline void setSwitch(std::string_view key, bool on) { Settings::setInt(key, on ? kSwitchOn : kSwitchOff); }

// int: the mission being played or to be played next, 1..10; 11 once mission 10 is done (endless).
inline constexpr std::string_view kLevel = "Level";
// int: the highest mission reached; the menu's mission list unlocks up to it. Never decreases.
inline constexpr std::string_view kMenuLevel = "MenuLevel";
// int: 1 once the main menu has run its first-run set-up.
inline constexpr std::string_view kFirstplay = "Firstplay";
// int: sound effects, kSwitchOn or kSwitchOff (music is separate).
inline constexpr std::string_view kSound = "Sound";
// int: music, kSwitchOn or kSwitchOff.
inline constexpr std::string_view kMusic = "Music";
// int: vibration, kSwitchOn or kSwitchOff.
inline constexpr std::string_view kVibration = "Vibration";
// int: 1 once mission 4 is complete and the laboratory has opened.
inline constexpr std::string_view kLabUnlocked = "LabUnlocked";
// int: extra guns unlocked for purchase, 0..3, in the order MP5K, M870, AKM (after missions 1, 5, 7).
// Only grows.
inline constexpr std::string_view kGuns = "Guns";
// int: extra guns bought with rewarded videos, 0..3, in the same order. Only grows.
inline constexpr std::string_view kSwitchGun = "SwitchGun";
// text: the last gun equipped by the switch button or bought with a video: "Glock", "AKM", "MP5K", "M870".
inline constexpr std::string_view kWeapon = "Weapon";
// int: set to 0 after every purchase paid by a rewarded video; nothing reads it.
inline constexpr std::string_view kRewardUpgrade = "reward_Upgrade";
// real: enemy health reached by the difficulty progression; above 0 it replaces the spawner's start value.
inline constexpr std::string_view kZombieHp = "ZombieHP";
// real: enemy move speed reached; above 0 it replaces the spawner's start value.
inline constexpr std::string_view kZombieSpeed = "ZombieSpeed";
// int: the mission at which enemy strength was last raised.
inline constexpr std::string_view kDifficulty = "Difficulty";
// int each: 1 once the new-creature cue has played on reaching missions 3, 5, 6 and 9, in that order.
inline constexpr std::string_view kNewCreature[4] = {"NewCreature-1", "NewCreature-2", "NewCreature-3",
                                                     "NewCreature-4"};

// ---- The player's settings (game/player_settings.h). Each reads as its default when absent, so a
// fresh install and a save from before these keys play with the standard controls, both volumes
// full and no frame cap. Stored values outside their range are held to it when read. ----

// real: the look sensitivity slider, -1..1; 0 is the standard look speed, -1 a third of it, 1 three times it.
inline constexpr std::string_view kLookSensitivity = "LookSensitivity";
// int: 1 turns the look's pitch round (dragging up looks down); 0 the standard look.
inline constexpr std::string_view kInvertLook = "InvertLook";
// real: how far the music slider is turned down from full, 0 (full) .. 1 (silent). The "Music"
// switch still silences the music whatever the slider says.
inline constexpr std::string_view kMusicVolumeDown = "MusicVolumeDown";
// real: the same for the sound effects slider; the "Sound" switch still silences every effect.
inline constexpr std::string_view kEffectsVolumeDown = "EffectsVolumeDown";
// int: the frame-rate cap, 30 or 60 frames a second; 0 (or any other value) uncapped.
inline constexpr std::string_view kFrameCap = "FrameCap";
// int: 1 for the left-handed layout (the movement stick on the right, looking on the left); 0 the standard one.
inline constexpr std::string_view kLeftHanded = "LeftHanded";
// int: 1 fullscreen, 0 in a window (desktop; a phone is always fullscreen).
inline constexpr std::string_view kFullscreen = "Fullscreen";

}  // namespace ob::game::saved

// The main menu (scene 0), built from code: a dark street with the dead shambling out of the
// fog behind the title, the play button and its mission list, the settings pop-up (the sound,
// music and vibration switches beside the player's settings: volumes, look speed and inversion,
// frame rate, left-handed layout, fullscreen), the rate-us and quit dialogs, the menu music and
// the spoken lines.
//
// Every button is bound by name to the Menu's operations (game/menu.h); the settings pop-up's
// close button is the one binding of the scene's own (CloseToMenu below). The interface is
// anchored to the middle of a canvas that scales with the screen's height, so a 16:9 or a
// 19.5:9 phone and a desktop window show the same layout, the backdrop filling the sides.
//
// When the scene is built, everything the Menu relies on is checked once and each missing piece
// is a content error naming it.
#pragma once
#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {
class Menu;
}

namespace ob::content {

struct MenuSceneOptions {
  // A panel shown open from the first frame, as a player's tap would open it (screenshots,
  // checks by eye): "" none, or one of kMenuPanels.
  std::string openPanel;
};

// The panels a menu can be opened on, by the name the command line uses.
inline constexpr std::string_view kMenuPanels[] = {"missions", "settings", "rateus", "quit"};
bool isMenuPanel(std::string_view name);

void buildMenuScene(const MenuSceneOptions& options = {});
// The check the builder runs: a content error for each thing the Menu relies on that is missing.
void checkMenuContent(const game::Menu& menu);

// Names the tests and tools find the menu's parts by.
namespace menu_names {
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kMenuUI = "UI/MenuUI";
inline constexpr std::string_view kMissionPanel = "UI/MissionPanel";
inline constexpr std::string_view kPlay = "UI/MenuUI/Column/PlayButton";
inline constexpr std::string_view kSettings = "UI/MenuUI/Column/SettingsButton";
inline constexpr std::string_view kRateUs = "UI/MenuUI/Column/RateUsButton";
inline constexpr std::string_view kQuit = "UI/MenuUI/Column/QuitButton";
inline constexpr std::string_view kMissionGrid = "UI/MissionPanel/Window/Missions";   // Children "Mission1".."Mission10"
inline constexpr std::string_view kMissionsBack = "UI/MissionPanel/Window/BackButton";
inline constexpr std::string_view kSettingsClose = "UI/SettingPop/Window/CloseButton";
inline constexpr std::string_view kSoundSwitch = "UI/SettingPop/Window/SoundRow/Switch";
inline constexpr std::string_view kMusicSwitch = "UI/SettingPop/Window/MusicRow/Switch";
inline constexpr std::string_view kVibrationSwitch = "UI/SettingPop/Window/VibrationRow/Switch";
}  // namespace menu_names

// The settings pop-up's close button: back to the main buttons, the pop-up shrinking away and
// the spoken line cut off, as every other panel of the menu closes.
class CloseToMenu : public Component {
 public:
  Ref<GameObject> panel;       // The pop-up; its scale tweener plays backward
  Ref<GameObject> menuUI;      // The main buttons, shown again
  Ref<AudioSource> voice;      // Stopped

  void Close();
  MessageTable messages() const override;
};

}  // namespace ob::content

// The game scene's interface: one canvas "UI" holding the lobby screen ("LobbyUI") and the
// in-game interface ("InGameUI") with the status labels the components find by path, the touch
// controls, the screen flashes and the pop-ups. Buttons are bound by operation name to the
// scene's components; the builder hands back every object the components hold references to.
//
// Layout: canvas units of a 1280 x 720 reference scaled by the screen's height, everything
// anchored to its corner or edge, so a 16:9 or 19.5:9 phone and a desktop window all keep the
// thumbs' controls in the lower corners and the status in the upper ones.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/player_settings.h"
#include "platform/core/scene.h"
#include "platform/ui/joystick.h"
#include "platform/ui/ui.h"
#include "weapons/shop_detector.h"

namespace ob::game {
class GameManager;
class GameProgression;
class MobileManager;
class ShareScript;
}  // namespace ob::game

namespace ob::content {

namespace ui_paths {
constexpr std::string_view kInGameUI = "UI/InGameUI";
constexpr std::string_view kLobbyUI = "UI/LobbyUI";
constexpr std::string_view kItemTitle = "UI/InGameUI/Info/ItemTitleText";
constexpr std::string_view kItemDescription = "UI/InGameUI/Info/ItemDescriptionText";
constexpr std::string_view kOutOfAmmo = "UI/InGameUI/Info/OutOfAmmoText";
constexpr std::string_view kControlsHint = "UI/InGameUI/ControlsHint";
constexpr std::string_view kShopItemTitle = "UI/InGameUI/ShopPop/Window/ItemTitleText";
constexpr std::string_view kShopItemDescription = "UI/InGameUI/ShopPop/Window/ItemDescriptionText";
constexpr std::string_view kKills = "UI/InGameUI/KillsText";
constexpr std::string_view kPauseButton = "UI/InGameUI/PauseButton";
constexpr std::string_view kReloadButton = "UI/InGameUI/ReloadButton";
constexpr std::string_view kSwitchWeaponButton = "UI/InGameUI/SwitchWeaponButton";
// The pop-ups and their buttons.
constexpr std::string_view kPausePop = "UI/InGameUI/PausePop";
constexpr std::string_view kPauseResume = "UI/InGameUI/PausePop/Window/ResumeButton";
constexpr std::string_view kPauseRestart = "UI/InGameUI/PausePop/Window/RestartButton";
constexpr std::string_view kPauseMenu = "UI/InGameUI/PausePop/Window/MenuButton";
constexpr std::string_view kShopPop = "UI/InGameUI/ShopPop";
constexpr std::string_view kShopVideoBuy = "UI/InGameUI/ShopPop/Window/VideoBuyButton";
constexpr std::string_view kShopBack = "UI/InGameUI/ShopPop/Window/BackButton";
constexpr std::string_view kMissionCompletePop = "UI/InGameUI/MissionCompletePop";
constexpr std::string_view kMissionObjective = "UI/InGameUI/MissionCompletePop/Window/ObjectiveText";
constexpr std::string_view kMissionContinue = "UI/InGameUI/MissionCompletePop/Window/ContinueButton";
constexpr std::string_view kRevivePop = "UI/InGameUI/RevivePop";
constexpr std::string_view kReviveButton = "UI/InGameUI/RevivePop/Window/ReviveButton";
constexpr std::string_view kGameOverPop = "UI/InGameUI/GameOverPop";
constexpr std::string_view kGameOverRestart = "UI/InGameUI/GameOverPop/Window/RestartButton";
constexpr std::string_view kGameOverMenu = "UI/InGameUI/GameOverPop/Window/MenuButton";
}  // namespace ui_paths

// The walking stick's ring is drawn from kStickRingInner to kStickRingOuter of its half size; at
// full tilt, whichever way, the knob's centre rides the middle of that band.
inline constexpr float kStickRingInner = 0.86f;
inline constexpr float kStickRingOuter = 0.97f;   // Where every ring picture ends

// The operations the interface's buttons call, by the component that owns them.
struct GameUiTargets {
  game::GameManager* gameManager = nullptr;
  game::GameProgression* progression = nullptr;
  game::MobileManager* mobile = nullptr;
  game::ShareScript* share = nullptr;
};

struct GameUi {
  GameObject* canvas = nullptr;
  GameObject* lobbyUI = nullptr;
  GameObject* inGameUI = nullptr;           // Inactive until play starts
  GameObject* countdown = nullptr;          // The label the countdown writes (carries StartupText)
  Image* crosshair = nullptr;
  GameObject* hitMarker = nullptr;          // Colour tweeners: restarted to flash
  GameObject* headShot = nullptr;
  GameObject* damageFlash = nullptr;
  GameObject* buyButton = nullptr;
  Joystick* joystick = nullptr;
  Text* tempKills = nullptr;
  Text* debugText = nullptr;
  // Pop-ups.
  GameObject* pausePop = nullptr;
  GameObject* revivePop = nullptr;
  GameObject* reviveWarning = nullptr;
  Image* reviveFill = nullptr;
  Text* reviveKills = nullptr;
  Text* reviveSeconds = nullptr;
  GameObject* gameOverPop = nullptr;
  GameObject* missionCompletePop = nullptr;
  GameObject* objectiveText = nullptr;
  GameObject* gunUnlockedText = nullptr;
  Button* upgradeButton = nullptr;
  GameObject* shopPop = nullptr;
  GameObject* doorUnlockText = nullptr;
  game::SettingsControls pauseSettings;
};

// Builds the canvas in the running scene. firstMission adds the controls hint (controlsHint).
GameUi buildGameUi(const GameUiTargets& targets, bool firstMission);

// The first mission's hint under the countdown (kControlsHint): the controls of the device in the
// player's hands (the on-screen ones on a touch-only device, the keys and mouse elsewhere), then
// how the gun fires.
std::string controlsHint(bool touchOnly);

// The markers on the screen's edge that point to where strikes on the player come from.
void buildDamageIndicator(GameObject* inGameUI);

}  // namespace ob::content

/*
 * Drives the menu and the game by scripted touches, as a small state machine that beforeFrame
 * advances once a frame. Each call lifts a finger that is due, sits out the wait after a tap, then
 * acts on the topmost thing shown: advertisement, menu, pop-up, open play. The order of these
 * checks matters, since the first match returns.
 */
#include "app/menu_trips.h"

#include <cstring>
#include <string>

#include "app/shown_label.h"
#include "content/game_ui.h"
#include "content/menu_scene.h"
#include "platform/device/service_overlay.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace ob::app {
namespace {

// Two different fingers, so a tap never ends or moves the look drag.
constexpr int kTapFinger = 7;
constexpr int kLookFinger = 2;
constexpr int kSettleFrames = 20;    // Frames for a pop-up to grow before its button is tapped
constexpr int kPlayFrames = 90;      // Frames of play before a pause trip pauses

GameObject* shownObject(std::string_view path) {
  GameObject* o = findObject(path);
  return o && o->activeInHierarchy() ? o : nullptr;
}

bool shown(std::string_view path) { return shownObject(path) != nullptr; }

}  // namespace

MenuTrips::MenuTrips(InputSystem& input, int trips) : input_(input), trips_(trips) {}

// Does nothing when the object is hidden or has no rectangle. No wait is set then, so the next
// frame looks again.
void MenuTrips::tap(std::string_view path) {
  const GameObject* o = shownObject(path);
  const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  input_.scriptTouchDown(kTapFinger, rt->screenRect().center());
  log::info("menu trips: tapped %.*s in frame %lld", static_cast<int>(path.size()), path.data(), Time::frameCount() + 1);   // The frame the finger is down in
  // The next beforeFrame counts this down to 0 and the one after lifts the finger. The 20 frames
  // of waiting outlast that, so no second tap starts while the finger is down.
  fingerUpIn_ = 1;
  waitFrames_ = kSettleFrames;
}

// A finger on the look half drags up, and again, until the view stands at its highest.
void MenuTrips::lookAtTheSky() {
  const Vec2 screen = Input::screenSize();
  // A drag starts at 0.3 of the screen height and climbs 0.02 a frame, so after some thirty moves
  // it passes 0.9 and starts again from below.
  if (!looking_ || lookAt_.y > screen.y * 0.9f) {
    releaseLook();
    lookAt_ = {screen.x * 0.75f, screen.y * 0.3f};
    input_.scriptTouchDown(kLookFinger, lookAt_);
    looking_ = true;
    return;
  }
  lookAt_.y += screen.y * 0.02f;
  input_.scriptTouchMove(kLookFinger, lookAt_);
}

void MenuTrips::releaseLook() {
  if (looking_) input_.scriptTouchUp(kLookFinger);
  looking_ = false;
}

void MenuTrips::beforeFrame() {
  if (finished_) return;
  // Comes before the wait, which would otherwise hold the finger down for all of it. At -1 no lift
  // is due.
  if (fingerUpIn_ >= 0 && fingerUpIn_-- == 0) input_.scriptTouchUp(kTapFinger);
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (shown(ServiceOverlay::kAdvertisementPath)) {
    const Text* countdown = shownLabel(findObject(ServiceOverlay::kAdvertisementCountdownPath));
    const std::string text = countdown ? countdown->text : std::string();
    if (text.rfind("Reward earned", 0) == 0 || text.rfind("Close when", 0) == 0) tap(ServiceOverlay::kAdvertisementClosePath);
    return;
  }
  if (shown(content::menu_names::kMenuUI) || shown(content::menu_names::kMissionPanel)) {
    releaseLook();
    // Clearing the flag here counts a trip once, however many frames the menu stays up.
    if (inGame_) ++tripsDone_, inGame_ = false;
    if (tripsDone_ >= trips_) {
      finished_ = ++menuFrames_ > kSettleFrames;
      return;
    }
    if (!shown(content::menu_names::kMissionPanel)) return tap(content::menu_names::kPlay);
    inGame_ = true;
    playFrames_ = 0;
    return tap("UI/MissionPanel/Window/Missions/Mission1");
  }
  if (!inGame_) return;
  // One trip done means this is the second.
  const bool toGameOver = tripsDone_ == 1;
  if (shown(content::ui_paths::kGameOverPop)) return tap(content::ui_paths::kGameOverMenu);
  if (shown(content::ui_paths::kPausePop)) return tap(content::ui_paths::kPauseMenu);
  if (shown(content::ui_paths::kRevivePop)) return releaseLook();   // The offer runs out untaken
  if (!shown(content::ui_paths::kInGameUI) || shown(content::ui_paths::kLobbyUI)) return;
  if (toGameOver) return lookAtTheSky();
  if (++playFrames_ >= kPlayFrames) tap(content::ui_paths::kPauseButton);
}

}  // namespace ob::app

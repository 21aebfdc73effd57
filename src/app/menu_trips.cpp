#include "app/menu_trips.h"

#include <cstring>
#include <string>

#include "app/shown_label.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace ob::app {
namespace {

constexpr int kTapFinger = 7;
constexpr int kLookFinger = 2;
constexpr int kSettleFrames = 20;    // Frames for a pop-up to grow before its button is tapped
constexpr int kPlayFrames = 90;      // Frames of play before a pause trip pauses

GameObject* shownObject(const char* path) {
  GameObject* o = findObject(path);
  return o && o->activeInHierarchy() ? o : nullptr;
}

bool shown(const char* path) { return shownObject(path) != nullptr; }

}  // namespace

MenuTrips::MenuTrips(InputSystem& input, int trips) : input_(input), trips_(trips) {}

void MenuTrips::tap(const char* path) {
  const GameObject* o = shownObject(path);
  const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  input_.scriptTouchDown(kTapFinger, rt->screenRect().center());
  log::info("menu trips: tapped %s in frame %lld", path, Time::frameCount() + 1);   // The frame the finger is down in
  fingerUpIn_ = 1;
  waitFrames_ = kSettleFrames;
}

// A finger on the look half drags up, and again, until the view stands at its highest.
void MenuTrips::lookAtTheSky() {
  const Vec2 screen = Input::screenSize();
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
  if (fingerUpIn_ >= 0 && fingerUpIn_-- == 0) input_.scriptTouchUp(kTapFinger);
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (shown("ServiceOverlay/Advertisement")) {
    const Text* countdown = shownLabel(findObject("ServiceOverlay/Advertisement/Countdown"));
    const std::string text = countdown ? countdown->text : std::string();
    if (text.rfind("Reward earned", 0) == 0 || text.rfind("Close when", 0) == 0) tap("ServiceOverlay/Advertisement/Close");
    return;
  }
  if (shown("UI/MenuUI") || shown("UI/MissionPanel")) {
    releaseLook();
    if (inGame_) ++tripsDone_, inGame_ = false;
    if (tripsDone_ >= trips_) {
      finished_ = ++menuFrames_ > kSettleFrames;
      return;
    }
    if (!shown("UI/MissionPanel")) return tap("UI/MenuUI/Column/PlayButton");
    inGame_ = true;
    playFrames_ = 0;
    return tap("UI/MissionPanel/Window/Missions/Mission1");
  }
  if (!inGame_) return;
  const bool toGameOver = tripsDone_ == 1;
  if (shown("UI/InGameUI/GameOverPop")) return tap("UI/InGameUI/GameOverPop/Window/MenuButton");
  if (shown("UI/InGameUI/PausePop")) return tap("UI/InGameUI/PausePop/Window/MenuButton");
  if (shown("UI/InGameUI/RevivePop")) return releaseLook();   // The offer runs out untaken
  if (!shown("UI/InGameUI") || shown("UI/LobbyUI")) return;
  if (toGameOver) return lookAtTheSky();
  if (++playFrames_ >= kPlayFrames) tap("UI/InGameUI/PauseButton");
}

}  // namespace ob::app

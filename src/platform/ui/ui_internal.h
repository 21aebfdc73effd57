// Inside the interface service: the layout of the latest frame and the fingers being routed.
// No promise of stability; only src/platform/ui and its tests include this.
#pragma once
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "platform/ui/ui.h"

namespace ob {

// The service's state and its workings; UiSystem's operations forward here.
struct UiSystem::Impl {
  void onInput();
  void onDraw();
  void onSceneUnloading();
  void onHoldChanged(bool held);
  bool isPointerOverUi(Vec2 screen) const;
  bool isFingerOnUi(int fingerId) const;
  GameObject* raycast(Vec2 screen) const;
  GameObject* raycastWorld(Vec2 screen) const;
  GameObject* pressedObject(int fingerId) const;
  void pointerDown(int pointerId, Vec2 screen);
  void pointerMove(int pointerId, Vec2 screen);
  void pointerUp(int pointerId, Vec2 screen);
  void pointerCancel(int pointerId);
  void layout();
  Vec2 screenSize() const;

  struct Element {
    Ref<GameObject> object;
    Rect rect;            // Canvas units
    Affine2 toScreen;
    Rect screenRect;      // Pixels
    std::uint32_t firstMember = 0;   // The object's interface components in members_, valid until hooks run
    std::uint32_t memberCount = 0;
    bool answersWhileHeld = false;   // Its canvas takes presses while the game is held
  };
  struct Pointer {
    int id = 0;
    Ref<GameObject> receiver;
    Vec2 position;
    bool onUi = false;
    bool lifted = false;
    bool fromInput = false;
  };
  enum class Hook { Down, Up, Click };

  void layoutTree(GameObject& object, Rect parentRect, const Affine2& parentToScreen, bool answersWhileHeld);
  RectTransform* collectMembers(GameObject& object);   // Appends to members_; returns the object's RectTransform
  GameObject* receiverFor(GameObject* hit) const;
  void deliver(GameObject& receiver, Hook hook, const PointerEvent& e);
  Pointer* held(int pointerId);
  const Pointer* latest(int pointerId) const;
  void routeTouches();
  void pressControls();             // Elements pressed by their input buttons
  void releaseEverything();         // Every finger and input button lets go, without a click

  std::vector<Element> elements_;
  std::vector<UiComponent*> members_;
  std::vector<Ref<Joystick>> joysticks_;
  std::vector<Ref<Selectable>> controls_;     // Shown elements with an input button, in drawing order
  std::vector<std::pair<std::string, Ref<GameObject>>> heldControls_;   // Pressed by that button
  ScreenInsets safeArea() const;    // The override, else the device's
  Vec2 laidOutFor_;                 // The screen size of the latest layout
  ScreenInsets laidOutInsets_;      // The safe area's insets of the latest layout
  std::optional<ScreenInsets> safeAreaOverride_;
  bool haveLayout_ = false;
  std::vector<Pointer> pointers_;
  Vec2 fallbackScreen_{1280.0f, 720.0f};
  WorldPointerRay worldRay_;
  std::string joystickAxes_[2];
};

}  // namespace ob

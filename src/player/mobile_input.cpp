/*
 * Answers questions about the current touches by screen half: whether one began, ended or is
 * present on a side, and which touch that is. The yes/no queries go through AnyTouch with a half
 * test and a phase test, while the getters share FindTouch. The look-half pair reads the
 * left-handed setting on every call, so a changed setting counts from the next query.
 */
#include "player/mobile_input.h"

#include "game/player_settings.h"

namespace ob::game::InputMobile {

namespace {

// The width is cut to a whole number, then halved as a float: 1125.6 gives 1125 / 2 = 562.5.
float MiddleColumn() { return static_cast<float>(static_cast<int>(Input::screenSize().x) / 2); }

// True when some current touch is on the half and passes the phase test.
bool AnyTouch(bool (*onHalf)(const Touch&), bool (*phaseMatches)(TouchPhase)) {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch& t = Input::touch(i);
    if (onHalf(t) && phaseMatches(t.phase)) return true;
  }
  return false;
}

bool Began(TouchPhase p) { return p == TouchPhase::Began; }
bool Ended(TouchPhase p) { return p == TouchPhase::Ended; }
bool AnyPhase(TouchPhase) { return true; }

}  // namespace

// Both tests are strict, so a touch exactly on the middle column belongs to neither half.
bool MobileInput::OnLeftHalf(const Touch& t) { return t.position.x < MiddleColumn(); }
bool MobileInput::OnRightHalf(const Touch& t) { return t.position.x > MiddleColumn(); }

bool MobileInput::TouchDownOnLeftHalf() const { return AnyTouch(&OnLeftHalf, &Began); }
bool MobileInput::TouchUpOnLeftHalf() const { return AnyTouch(&OnLeftHalf, &Ended); }
bool MobileInput::TouchDownOnRightHalf() const { return AnyTouch(&OnRightHalf, &Began); }
bool MobileInput::TouchUpOnRightHalf() const { return AnyTouch(&OnRightHalf, &Ended); }
bool MobileInput::TouchOnRightHalf() const { return AnyTouch(&OnRightHalf, &AnyPhase); }
bool MobileInput::TouchOnLeftHalf() const { return AnyTouch(&OnLeftHalf, &AnyPhase); }

Touch MobileInput::GetTouchOnRightHalf() { return FindTouch(&OnRightHalf); }
Touch MobileInput::GetTouchOnLeftHalf() { return FindTouch(&OnLeftHalf); }

bool MobileInput::TouchOnLookHalf() const {
  return PlayerSettings::LeftHanded() ? TouchOnLeftHalf() : TouchOnRightHalf();
}

Touch MobileInput::GetTouchOnLookHalf() {
  return PlayerSettings::LeftHanded() ? GetTouchOnLeftHalf() : GetTouchOnRightHalf();
}

// Stops at the first match in index order. Ask the matching TouchOn query first: the result lies
// on the wanted half only when some touch does.
Touch MobileInput::FindTouch(bool (*onHalf)(const Touch&)) {
  for (int i = 0; i < Input::touchCount(); ++i) {
    touch = Input::touch(i);
    if (onHalf(touch)) break;
  }
  return touch;
}

}  // namespace ob::game::InputMobile

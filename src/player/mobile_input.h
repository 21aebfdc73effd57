// Touch questions by screen half.
//
// The screen splits at its middle column: half = the screen width in whole pixels divided by 2
// (an odd width drops the half pixel). A touch is on the left half when x < half and on the right
// half when x > half; a touch exactly on the middle column is on neither. The tests scan the
// current touches from index 0 and answer at the first match; a cancelled touch is neither down
// nor up. Only the getters change anything: the last touch they examined.
//
// The look half follows the layout setting: the right half, or the left one in the left-handed
// layout (game/player_settings.h), from the frame the setting changes.
#pragma once
#include "platform/input/input.h"

namespace ob::game::InputMobile {

class MobileInput {
 public:
  bool TouchDownOnLeftHalf() const;    // Some touch on the left half landed this frame
  bool TouchUpOnLeftHalf() const;      // Some touch on the left half lifted this frame
  bool TouchDownOnRightHalf() const;   // Some touch on the right half landed this frame
  bool TouchUpOnRightHalf() const;     // Some touch on the right half lifted this frame
  bool TouchOnRightHalf() const;       // Some touch on the right half, in any phase
  bool TouchOnLeftHalf() const;        // Some touch on the left half, in any phase

  // The first touch on that half; with touches but none there, the last one examined; with no
  // touches at all, what the previous call returned (at first a record with every field zero).
  Touch GetTouchOnRightHalf();
  Touch GetTouchOnLeftHalf();

  bool TouchOnLookHalf() const;        // TouchOnRightHalf, or TouchOnLeftHalf when left-handed
  Touch GetTouchOnLookHalf();          // GetTouchOnRightHalf, or GetTouchOnLeftHalf when left-handed

 private:
  static bool OnLeftHalf(const Touch& t);
  static bool OnRightHalf(const Touch& t);

  Touch touch = {0, {0.0f, 0.0f}, {0.0f, 0.0f}, TouchPhase::Began};   // The last touch examined; every field zero

  Touch FindTouch(bool (*onHalf)(const Touch&));
};

}  // namespace ob::game::InputMobile

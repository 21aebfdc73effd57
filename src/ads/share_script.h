// ShareScript: shares a picture of the current screen with a challenge text through the share
// sheet. An interface button calls ShareButton; each press starts its own routine, which waits
// for the end of the frame (everything drawn), saves the frame as "shared img.png" in the
// temporary cache folder (replacing the last one) and opens the share sheet with it. When the
// file cannot be written the share sheet is not opened and a warning is logged. The captured
// pixels are released before the sheet opens, on every path.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class ShareScript : public ob::Component {
 public:
  static constexpr const char* kFileName = "shared img.png";
  static constexpr const char* kSubject = "Subject goes here";
  static constexpr const char* kText = "Do you have what it takes?";

  void ShareButton();                  // Starts TakeScreenshotAndShare
  Routine TakeScreenshotAndShare();

  MessageTable messages() const override;
};

}  // namespace ob::game

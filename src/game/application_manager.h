// ApplicationManager: the one operation that quits the application, bound in the scene.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

void quitApplication();   // Through the device: ends the frame loop; the settings store commits on the way out

class ApplicationManager : public Component {
 public:
  void Quit() { quitApplication(); }
  MessageTable messages() const override;
};

}  // namespace ob::game

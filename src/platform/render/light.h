// Lighting: one directional light component, plus the scene-wide ambient light and fog.
//
// The first active and enabled Light lights the scene; it shines along its object's forward
// axis (+z). Without one, lit materials get the ambient light only. The render settings belong
// to the running engine's scene (renderSettings()): the scene builder sets them, and they return
// to their defaults when the scene unloads.
#pragma once
#include "platform/core/scene.h"

namespace ob {

class Light : public Component {
 public:
  Color color = Color::white();
  float intensity = 1.0f;           // Multiplies colour; 0..8

  static Light* main();             // The light in use, or null
};

struct RenderSettings {
  Color ambientLight{0.35f, 0.37f, 0.42f, 1.0f};   // Added to every lit surface
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.55f, 1.0f};
  float fogStart = 15.0f;     // Metres from the camera where fog begins
  float fogEnd = 80.0f;       // Metres where it hides everything, > fogStart

  void reset() { *this = RenderSettings{}; }   // Back to the defaults above
  // How much fog covers a point at this distance from the camera (metres): 0 none, 1 all.
  float fogAmount(float distance) const;
};

RenderSettings& renderSettings();   // The running engine's

}  // namespace ob

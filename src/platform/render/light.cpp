#include "platform/render/light.h"

namespace ob {

Light* Light::main() { return findComponent<Light>(); }

void RenderSettings::reset() {
  ambientLight = {0.35f, 0.37f, 0.42f, 1.0f};
  fog = false;
  fogColor = {0.5f, 0.5f, 0.55f, 1.0f};
  fogStart = 15.0f;
  fogEnd = 80.0f;
}

float RenderSettings::fogAmount(float distance) {
  if (!fog) return 0.0f;
  if (fogEnd <= fogStart) return distance >= fogStart ? 1.0f : 0.0f;
  return clamp01((distance - fogStart) / (fogEnd - fogStart));
}

}  // namespace ob

/*
 * Looks up the scene's light and engine-wide render settings, and computes fog as a linear ramp,
 * or a hard step when the range is empty.
 */
#include "platform/render/light.h"

#include "platform/core/engine_internal.h"

namespace ob {

Light* Light::main() { return findComponent<Light>(); }

RenderSettings& renderSettings() { return detail::engineState<RenderSettings>(); }

float RenderSettings::fogAmount(float distance) const {
  if (!fog) return 0.0f;
  if (fogEnd <= fogStart) return distance >= fogStart ? 1.0f : 0.0f;
  return clamp01((distance - fogStart) / (fogEnd - fogStart));
}

}  // namespace ob

// A headless engine with the settings store in a temporary folder and the test advertising
// services, and a helper that plays frames and lets the services' threads catch up after each.
#pragma once
#include <string>

#include "platform/core/log.h"
#include "platform/device/mobile_ads.h"
#include "platform/device/placement_ads.h"
#include "platform/device/service_settings.h"
#include "platform/settings/settings.h"
#include "support/engine_fixture.h"

namespace ob::test {

class AdsTest : public EngineTest {
 protected:
  AdsTest() {
    engine.addSystem(&settings);
    engine.addSystem(&mobileAds);
    engine.addSystem(&placementAds);
    knob(services::kAdTestLoadDelay, "0.1");
    knob(services::kAdTestShowSeconds, "1");
    knob(services::kAdTestInitDelay, "0.2");
  }

  static void knob(const services::ServiceSetting& s, const std::string& value) { Settings::setString(s.key, value); }

  // Frames of kFrame for that many seconds; after each the services' threads report what was due.
  void play(float seconds) {
    const int n = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < n; ++i) {
      frame();
      mobileAds.flush();
      placementAds.flush();
    }
  }

  SettingsSystem settings{makeTempDir()};
  ads::MobileAdsService mobileAds;
  ads::PlacementAdsService placementAds;
};

}  // namespace ob::test

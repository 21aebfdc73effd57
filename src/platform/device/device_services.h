// Every outside service the game talks to, made and plugged into the engine in one place: the
// device and analytics, the two advertising services, the share sheet and, in a window, the
// overlay that draws them. Add it after the settings and interface services.
//
//   ob::DeviceServices outside(engine, window != nullptr, dataFolder);
//
// Full-screen advertisements close themselves at the end of their countdown in a headless run
// and wait for their close button in a window; a replay asks for the recorded run's way, so the
// same frames give the same game on either backend. Pages that wait for their button get the
// overlay headless too (laid out, not drawn), so the recorded presses find the button.
#pragma once
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/device/mobile_ads.h"
#include "platform/device/placement_ads.h"
#include "platform/device/service_overlay.h"
#include "platform/device/share_sheet.h"

namespace ob {

enum class AdPages { AsTheBackend, CloseThemselves, WaitForClose };

class DeviceServices {
 public:
  DeviceServices(Engine& engine, bool window, const std::string& dataFolder, AdPages pages = AdPages::AsTheBackend)
      : device_({.headless = !window, .dataFolder = dataFolder, .cacheFolder = {}}),
        mobileAds_(closeThemselves(pages, window)),
        placementAds_(closeThemselves(pages, window)),
        share_(!window) {
    for (System* s : std::initializer_list<System*>{&device_, &mobileAds_, &placementAds_, &share_})
      engine.addSystem(s);
    if (window || !closeThemselves(pages, window)) {
      overlay_ = std::make_unique<ServiceOverlay>(&mobileAds_, &placementAds_, &share_);
      engine.addSystem(overlay_.get());
    }
  }
  DeviceServices(const DeviceServices&) = delete;

  DeviceSystem& device() { return device_; }
  ads::MobileAdsService& mobileAds() { return mobileAds_; }
  ads::PlacementAdsService& placementAds() { return placementAds_; }
  ShareSheetService& share() { return share_; }

 private:
  static bool closeThemselves(AdPages pages, bool window) {
    return pages == AdPages::CloseThemselves || (pages == AdPages::AsTheBackend && !window);
  }
  DeviceSystem device_;
  ads::MobileAdsService mobileAds_;
  ads::PlacementAdsService placementAds_;
  ShareSheetService share_;
  std::unique_ptr<ServiceOverlay> overlay_;   // Destroyed first: it points at the others
};

}  // namespace ob

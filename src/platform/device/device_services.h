// Every outside service the game talks to, made and plugged into the engine in one place: the
// device and analytics, the two advertising services, the share sheet and, in a window, the
// overlay that draws them. Add it after the settings and interface services.
//
//   ob::DeviceServices outside(engine, window != nullptr, dataFolder);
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

class DeviceServices {
 public:
  DeviceServices(Engine& engine, bool window, const std::string& dataFolder)
      : device_({.headless = !window, .dataFolder = dataFolder, .cacheFolder = {}}),
        mobileAds_(!window),
        placementAds_(!window),
        share_(!window) {
    for (System* s : std::initializer_list<System*>{&device_, &mobileAds_, &placementAds_, &share_})
      engine.addSystem(s);
    if (window) {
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
  DeviceSystem device_;
  ads::MobileAdsService mobileAds_;
  ads::PlacementAdsService placementAds_;
  ShareSheetService share_;
  std::unique_ptr<ServiceOverlay> overlay_;   // Destroyed first: it points at the others
};

}  // namespace ob

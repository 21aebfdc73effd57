// The outside services drawn in the window: the test advertisements (a full-screen page with a
// countdown and a close button, the banner strip at the bottom of the screen) and the share
// sheet (the saved picture, its subject and text, "Copy path" and "Cancel").
//
// Each reads as a test advertisement: "Test ad" large, what kind it is, and the unit or placement
// identifier small.
//
// The banner strip takes the bottom kBannerShare of the screen's height; the game lays its
// pop-ups and panels out above it. They are interface objects under one canvas drawn above every
// other ("ServiceOverlay", kept across scene loads, scaled by the screen's height), made on first need and brought up to date in onUpdate from what the
// services report, on the game thread. Add it after the services it draws; it takes presses
// itself, so the game below a full-screen page or the share sheet gets none; its canvas is the one
// that answers while a page holds the game (Canvas::answersWhileHeld).
// Headless runs leave it out (nothing is drawn and the services behave the same), unless their
// pages wait for the close button (device_services.h).
#pragma once
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace ob {

namespace ads {
class MobileAdsService;
class PlacementAdsService;
}  // namespace ads
class ShareSheetService;
class GameObject;
class Image;
class Text;

class ServiceOverlay : public System {
 public:
  static constexpr const char* kRootName = "ServiceOverlay";
  // The test advertisement's page, its countdown label and its close button.
  static constexpr std::string_view kAdvertisementPath = "ServiceOverlay/Advertisement";
  static constexpr std::string_view kAdvertisementCountdownPath = "ServiceOverlay/Advertisement/Countdown";
  static constexpr std::string_view kAdvertisementClosePath = "ServiceOverlay/Advertisement/Close";
  static constexpr int kSortingOrder = 30000;   // Above every canvas of the game
  static constexpr float kBannerShare = 56.0f / 720.0f;   // The banner strip's height over the screen's: 56 pixels at 720

  ServiceOverlay(ads::MobileAdsService* mobileAds, ads::PlacementAdsService* placementAds, ShareSheetService* share);
  ~ServiceOverlay() override;

  void onUpdate(float dtSeconds) override;
  bool runsWhileHeld() const override { return true; }   // It draws and closes the page that holds the game

  // What the overlay's buttons call.
  void closeAdvertisement();
  void copyPath();
  void cancelShare();

 private:
  struct Parts {
    Ref<GameObject> root;
    Ref<GameObject> fullScreen;
    Ref<Text> adTitle;
    Ref<Text> adKind;
    Ref<Text> adUnit;
    Ref<Text> countdown;
    Ref<GameObject> banner;
    Ref<Text> bannerText;
    Ref<Text> bannerUnit;
    Ref<GameObject> share;
    Ref<Image> picture;
    Ref<Text> shareText;
  };
  void build();
  void showPicture(const std::string& path);

  ads::MobileAdsService* mobileAds_ = nullptr;
  ads::PlacementAdsService* placementAds_ = nullptr;
  ShareSheetService* share_ = nullptr;
  Parts parts_;
  int pictureTexture_ = 0;
  std::string pictureShown_;
  int shareShown_ = 0;   // openedCount() of the sheet on screen
};

}  // namespace ob

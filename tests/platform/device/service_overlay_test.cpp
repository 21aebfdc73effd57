// The services as drawn in a window: the test advertisement's page with its close button, the
// banner strip, and the share sheet's two choices, pressed through the interface as a finger would.
#include "platform/device/service_overlay.h"

#include <gtest/gtest.h>

#include "platform/device/device_services.h"

#include "platform/device/mobile_ads.h"
#include "platform/device/placement_ads.h"
#include "platform/device/service_settings.h"
#include "platform/device/share_sheet.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

// Runs the advertisement and share services with the overlay that draws them, and presses the
// drawn parts with scripted touches, so a tap travels through input and interface to the overlay
// and on to the service, whose callbacks the tests watch. Time moves by whole frames at 60 a
// second, and play() flushes the services after each one so their work keeps step with the frames.
// The shortened load and show times set in the constructor are what the frame counts in the tests
// are chosen against. Parts are looked up by path under the overlay's root, which does not exist
// until something shows.
class ServiceOverlayTest : public EngineTest {
 protected:
  ServiceOverlayTest() {
    for (System* s : std::initializer_list<System*>{&settings, &input, &ui, &mobileAds, &placementAds, &share, &overlay})
      engine.addSystem(s);
    // With these, an advertisement loads after about 6 frames and its reward comes about 120
    // frames after it opens. Changing either means going over the frame counts in the tests.
    Settings::setString(services::kAdTestLoadDelay.key, "0.1");
    Settings::setString(services::kAdTestShowSeconds.key, "2");
  }

  // Flushing after each frame lets the services finish what that frame made due before the next
  // one begins, so a frame count gives the same result on every run.
  void play(int n) {
    for (int i = 0; i < n; ++i) {
      frame();
      mobileAds.flush();
      placementAds.flush();
      share.flush();
    }
  }
  // Looks the root up afresh each time, since the overlay may not have made it yet. Null when
  // either the root or the part is missing.
  GameObject* part(const char* path) {
    GameObject* root = findObject(ServiceOverlay::kRootName);
    Transform* t = root ? root->transform().find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
  }
  // A part that exists but is switched off, itself or through a parent, counts as not shown, as
  // does one never made.
  bool shown(const char* path) {
    GameObject* o = part(path);
    return o && o->activeInHierarchy();
  }
  // Presses and lets go on separate frames, so the interface sees the touch land before it lifts;
  // a tap therefore costs two frames. The path must name an existing part with a RectTransform.
  void tap(const char* path) {
    const Vec2 at = part(path)->getComponent<RectTransform>()->screenRect().center();
    input.scriptTouchDown(1, at);
    play(1);
    input.scriptTouchUp(1);
    play(1);
  }

  SettingsSystem settings{makeTempDir()};
  InputSystem input{{1280.0f, 720.0f}};
  UiSystem ui;
  ads::MobileAdsService mobileAds{false};
  ads::PlacementAdsService placementAds{false};
  ShareSheetService share{true};
  // Declared after the services it points to, so it is destroyed before them.
  ServiceOverlay overlay{&mobileAds, &placementAds, &share};
};

TEST_F(ServiceOverlayTest, NothingIsMadeUntilSomethingShows) {
  play(3);
  EXPECT_EQ(findObject(ServiceOverlay::kRootName), nullptr);
}

TEST_F(ServiceOverlayTest, RewardedPageCountsDownAndItsCloseButtonEndsItEarly) {
  auto ad = mobileAds.CreateRewarded("unit");
  bool earned = false, closed = false;
  // The advertisement comes in as its base type and is cast back to be shown. Using the argument
  // avoids capturing the shared pointer, which would make the advertisement keep itself alive.
  ad->on(ads::AdEvent::Loaded, [](ads::AdObject& s, const ads::AdEventArgs&) { static_cast<ads::RewardedAd&>(s).Show(); });
  ad->on(ads::AdEvent::EarnedReward, [&](ads::AdObject&, const ads::AdEventArgs&) { earned = true; });
  ad->on(ads::AdEvent::Closed, [&](ads::AdObject&, const ads::AdEventArgs&) { closed = true; });
  ad->load({});
  // 12 frames are 0.2 s: past the 0.1 s load, with so little of the 2 s gone that the countdown
  // still reads 2.
  play(12);
  ASSERT_TRUE(shown("Advertisement"));
  EXPECT_EQ(part("Advertisement/Countdown")->getComponent<Text>()->text, "Reward in 2 s");
  tap("Advertisement/Close");
  play(1);
  EXPECT_TRUE(closed);
  // The tap lands long before the 2 s are over, so the page closes without a reward.
  EXPECT_FALSE(earned);
  EXPECT_FALSE(shown("Advertisement"));
}

TEST_F(ServiceOverlayTest, WindowedPageWaitsForCloseAfterTheReward) {
  auto ad = mobileAds.CreateRewarded("unit");
  bool earned = false, closed = false;
  ad->on(ads::AdEvent::Loaded, [](ads::AdObject& s, const ads::AdEventArgs&) { static_cast<ads::RewardedAd&>(s).Show(); });
  ad->on(ads::AdEvent::EarnedReward, [&](ads::AdObject&, const ads::AdEventArgs&) { earned = true; });
  ad->on(ads::AdEvent::Closed, [&](ads::AdObject&, const ads::AdEventArgs&) { closed = true; });
  ad->load({});
  // 180 frames are 3 s, beyond the 0.1 s load and the 2 s show together, so the reward is due well
  // before the checks.
  play(180);
  EXPECT_TRUE(earned);
  EXPECT_FALSE(closed) << "in a window the player closes the page";
  EXPECT_TRUE(shown("Advertisement"));
  tap("Advertisement/Close");
  EXPECT_TRUE(closed);
}

TEST_F(ServiceOverlayTest, AServiceThatGoesWithAPageUpFreesItsAdvertisement) {
  // A service of the test's own, because the fixture's members cannot be destroyed halfway through
  // a test.
  auto service = std::make_unique<ads::MobileAdsService>(false);
  engine.addSystem(service.get());
  auto ad = service->CreateRewarded("unit");
  bool opened = false;
  ad->on(ads::AdEvent::Loaded, [](ads::AdObject& s, const ads::AdEventArgs&) { static_cast<ads::RewardedAd&>(s).Show(); });
  ad->on(ads::AdEvent::Opening, [&](ads::AdObject&, const ads::AdEventArgs&) { opened = true; });
  ad->load({});
  // play() flushes just the fixture's services, so this one is stepped by hand. The loop stops at
  // the opening, to take the service away while the page is still up.
  for (int i = 0; i < 12 && !opened; ++i) {
    frame();
    service->flush();
  }
  ASSERT_TRUE(opened) << "the page is up when the service goes";
  // The weak pointer watches without owning. Once the test's own pointer and then the service are
  // gone, anything still holding the advertisement would keep this from expiring.
  const std::weak_ptr<ads::RewardedAd> held = ad;
  ad.reset();
  service.reset();
  EXPECT_TRUE(held.expired()) << "the open page's callbacks no longer keep the advertisement and its network";
}

TEST_F(ServiceOverlayTest, BannerStripShowsWhileNoPageIsUp) {
  auto banner = mobileAds.CreateBanner("banner-unit", ads::AdSize::Banner(), ads::AdPosition::Bottom);
  banner->load({});
  play(10);
  ASSERT_TRUE(shown("Banner"));
  // Screen heights count upwards from the bottom edge, so 0 is the bottom.
  EXPECT_EQ(part("Banner")->getComponent<RectTransform>()->screenRect().y, 0.0f) << "at the bottom";
  banner->destroy();
  // The strip follows the banner's state on the next frame, not within destroy().
  play(1);
  EXPECT_FALSE(shown("Banner"));
}

// The page and the banner read as test advertisements: "Test ad" large, the kind below it, and
// the unit identifier in small print; the banner takes the bottom 56 pixels of a 720-line screen.
TEST_F(ServiceOverlayTest, PageAndBannerReadAsTestAdsWithTheUnitInSmallPrint) {
  // Reads a part's text without checking that it exists, so each use comes after an assertion that
  // its page or strip is shown.
  const auto text = [&](const char* path) { return part(path)->getComponent<Text>(); };
  auto banner = mobileAds.CreateBanner("banner-unit", ads::AdSize::Banner(), ads::AdPosition::Bottom);
  banner->load({});
  play(10);
  ASSERT_TRUE(shown("Banner"));
  EXPECT_EQ(text("Banner/Text")->text, "Test ad");
  EXPECT_EQ(text("Banner/Unit")->text, "banner-unit");
  // The sizes are compared with each other, not with fixed numbers, so the layout can be retuned
  // as long as the unit stays the smaller print.
  EXPECT_LT(text("Banner/Unit")->fontSize, text("Banner/Text")->fontSize);
  EXPECT_FLOAT_EQ(part("Banner")->getComponent<RectTransform>()->screenRect().height, 56.0f);

  auto ad = mobileAds.CreateRewarded("rewarded-unit");
  ad->on(ads::AdEvent::Loaded, [](ads::AdObject& s, const ads::AdEventArgs&) { static_cast<ads::RewardedAd&>(s).Show(); });
  ad->load({});
  play(12);
  ASSERT_TRUE(shown("Advertisement"));
  EXPECT_EQ(text("Advertisement/Title/Text")->text, "Test ad");
  EXPECT_EQ(text("Advertisement/Kind/Text")->text, "Rewarded video");
  EXPECT_EQ(text("Advertisement/Unit/Text")->text, "rewarded-unit");
  EXPECT_LT(text("Advertisement/Unit/Text")->fontSize, text("Advertisement/Kind/Text")->fontSize);
  tap("Advertisement/Close");
}

TEST_F(ServiceOverlayTest, ShareSheetCopiesThePathOrCancels) {
  // Neither starting value is one that the two choices give, so a callback that never ran cannot
  // pass for an answer.
  ShareResult result = ShareResult::Failed;
  std::string target = "unset";
  // Builds a new request for each opening. The callback writes to the locals above by reference,
  // so they must outlive the sheet.
  auto request = [&] {
    ShareRequest r;
    r.AddFile("/tmp/missing picture.png");
    r.subject = "Subject";
    r.text = "Text";
    r.callback = [&](ShareResult res, const std::string& t) {
      result = res;
      target = t;
    };
    return r;
  };
  share.Open(request());
  play(1);
  ASSERT_TRUE(shown("ShareSheet"));
  tap("ShareSheet/Panel/CopyPath");
  EXPECT_EQ(result, ShareResult::Completed);
  EXPECT_EQ(target, "Copy path");
  // The file does not exist and its name has a blank in it: the path is copied as plain text,
  // unchanged.
  EXPECT_EQ(share.copiedText(), "/tmp/missing picture.png");
  EXPECT_FALSE(shown("ShareSheet"));
  share.Open(request());
  play(1);
  tap("ShareSheet/Panel/Cancel");
  EXPECT_EQ(result, ShareResult::Cancelled);
  // Cancelling reports an empty target; the "Copy path" left from the first round would show here
  // if the callback had not run again.
  EXPECT_EQ(target, "");
}

// Uses an engine of its own, as the fixture's already holds services of these types. The addresses
// are compared, so a second instance of a service would not pass. The engine is declared first and
// so outlives the services registered with it.
TEST(DeviceServicesTest, EveryOutsideServiceIsFoundThroughTheEngine) {
  Engine engine;
  const std::string folder = makeTempDir();
  DeviceServices outside(engine, false, folder);
  EXPECT_EQ(engine.findSystem<DeviceSystem>(), &outside.device());
  EXPECT_EQ(engine.findSystem<ads::MobileAdsService>(), &outside.mobileAds());
  EXPECT_EQ(engine.findSystem<ads::PlacementAdsService>(), &outside.placementAds());
  EXPECT_EQ(engine.findSystem<ShareSheetService>(), &outside.share());
  EXPECT_EQ(engine.system<ServiceOverlay>(), nullptr) << "headless runs draw nothing";
  EXPECT_TRUE(outside.device().options().headless);
  EXPECT_EQ(outside.device().options().dataFolder, folder);
}

}  // namespace
}  // namespace ob::test

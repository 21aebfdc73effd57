/*
 * Draws both advertising services and the share sheet as one interface tree that follows their
 * state by polling. Each frame the update copies what the services report, switches the banner,
 * page and sheet on or off and fills in their words; the tree is built when one of them is first
 * needed. Presses go the other way: a button sends a named message to OverlayButtons, which finds
 * the running overlay, and the overlay passes the press to the services.
 */
#include "platform/device/service_overlay.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/log.h"
#include "platform/device/ad_network_internal.h"
#include "platform/device/mobile_ads.h"
#include "platform/device/placement_ads.h"
#include "platform/device/share_sheet.h"
#include "platform/ui/ui.h"

namespace ob {
namespace {

// The overlay's buttons, bound by name like any interface button.
class OverlayButtons : public Component {
 public:
  // These names must match the operation strings that build() hands to button(); they are the only
  // link between a button and its method.
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&OverlayButtons::CloseAdvertisement>("CloseAdvertisement"),
                                             message<&OverlayButtons::CopyPath>("CopyPath"),
                                             message<&OverlayButtons::CancelShare>("CancelShare")};
    return table;
  }

 private:
  // Looked up at each press and not stored, so a press with no overlay in the engine does nothing.
  static ServiceOverlay* overlay() { return Engine::current().system<ServiceOverlay>(); }
  void CloseAdvertisement() {
    if (ServiceOverlay* o = overlay()) o->closeAdvertisement();
  }
  void CopyPath() {
    if (ServiceOverlay* o = overlay()) o->copyPath();
  }
  void CancelShare() {
    if (ServiceOverlay* o = overlay()) o->cancelShare();
  }
};

GameObject* element(const char* name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* o = createObject(name, parent);
  o->addComponent<RectTransform>()->setFixed(anchor, position, size);
  return o;
}

GameObject* stretched(const char* name, GameObject* parent, float inset = 0.0f) {
  GameObject* o = createObject(name, parent);
  o->addComponent<RectTransform>()->stretch(inset);
  return o;
}

// With blocks set, the image takes the presses that land on it. The page and the sheet use this to
// keep presses from the game behind them, while the banner lets them through.
Image* fill(GameObject* o, Color color, bool blocks) {
  auto* image = o->addComponent<Image>();
  image->color = color;
  image->raycastTarget = blocks;
  return image;
}

// The words get a child object of their own, inset by 8 on each side, because the parent often
// carries an Image already. The text is returned so that callers can keep it or adjust it.
Text* label(GameObject* parent, const char* name, float fontSize, Color color = Color::white()) {
  GameObject* o = stretched(name, parent, 8.0f);
  auto* text = o->addComponent<Text>();
  text->fontSize = fontSize;
  text->horizontal = HorizontalAlign::Center;
  text->vertical = VerticalAlign::Middle;
  text->wordWrap = true;
  text->color = color;
  return text;
}

// The target must be a component whose messages() table lists the operation.
void button(GameObject* parent, const char* name, const char* caption, Vec2 anchor, Vec2 position, Component* target,
            const char* operation) {
  GameObject* o = element(name, parent, anchor, position, {220.0f, 64.0f});
  fill(o, {0.85f, 0.85f, 0.88f, 1.0f}, true);
  o->addComponent<Button>()->onClick.add(target, operation);
  label(o, "Caption", 26.0f, {0.1f, 0.1f, 0.1f, 1.0f})->text = caption;
}

// A test advertisement's title, "Test <kind>: <identifier>", as its kind ("Rewarded video") and
// its identifier.
struct TitleParts {
  std::string kind;
  std::string identifier;
};

// Splits at the first ": ", so an identifier that contains one stays whole. "Test rewarded video:
// abc" gives "Rewarded video" and "abc"; a title without the separator becomes the kind, with an
// empty identifier.
TitleParts splitTitle(const std::string& title) {
  const std::size_t colon = title.find(": ");
  TitleParts parts{colon == std::string::npos ? title : title.substr(0, colon),
                   colon == std::string::npos ? std::string() : title.substr(colon + 2)};
  if (parts.kind.rfind("Test ", 0) == 0) parts.kind.erase(0, 5);
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes outside ASCII can be.
  if (!parts.kind.empty()) parts.kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(parts.kind[0])));
  return parts;
}

constexpr Color kSmallPrint{0.62f, 0.64f, 0.68f, 1.0f};
constexpr const char* kTestAd = "Test ad";

std::string countdownText(const ads::ScreenView& v, double now) {
  if (v.countdownOver) return v.rewarded ? "Reward earned. Close when you are ready." : "Close when you are ready.";
  // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only once the time has run out. The
  // clamp covers frames where the end has passed but countdownOver is not yet set.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, v.endsAt - now)));
  char buf[64];
  std::snprintf(buf, sizeof buf, v.rewarded ? "Reward in %d s" : "Ends in %d s", seconds);
  return buf;
}

}  // namespace

ServiceOverlay::ServiceOverlay(ads::MobileAdsService* mobileAds, ads::PlacementAdsService* placementAds,
                               ShareSheetService* share)
    : mobileAds_(mobileAds), placementAds_(placementAds), share_(share) {}

ServiceOverlay::~ServiceOverlay() = default;

// Leaves all the parts as created: onUpdate() sets each one's active state right after this call,
// in the same frame.
void ServiceOverlay::build() {
  GameObject* root = createObject(kRootName);
  keepAcrossLoads(root);
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  canvas->matchWidthOrHeight = 1.0f;   // So the banner's share of the screen's height is the same on every screen
  // The services hold the game while a page is up, so without this the Close button would not
  // answer and the page could not be closed from the screen.
  canvas->answersWhileHeld = true;
  auto* buttons = root->addComponent<OverlayButtons>();
  parts_.root = Ref<GameObject>(root);

  GameObject* banner = createObject("Banner", root);
  auto* strip = banner->addComponent<RectTransform>();
  strip->anchorMin = {0.0f, 0.0f};
  strip->anchorMax = {1.0f, 0.0f};
  strip->pivot = {0.5f, 0.0f};
  // The anchors already span the full width, so the width added is 0. The height is a share of the
  // reference height: a share of 0.1 of 1000 would give 100 units.
  strip->sizeDelta = {0.0f, kBannerShare * canvas->referenceResolution.y};
  fill(banner, {0.12f, 0.12f, 0.14f, 0.92f}, false);
  parts_.banner = Ref<GameObject>(banner);
  Text* bannerText = label(banner, "Text", 24.0f);
  bannerText->text = kTestAd;
  parts_.bannerText = Ref<Text>(bannerText);
  Text* bannerUnit = label(banner, "Unit", 14.0f, kSmallPrint);
  // Both labels fill the whole strip, so the identifier goes to the right to stay clear of the
  // centred words.
  bannerUnit->horizontal = HorizontalAlign::Right;
  parts_.bannerUnit = Ref<Text>(bannerUnit);

  GameObject* page = stretched("Advertisement", root);
  fill(page, {0.04f, 0.05f, 0.08f, 0.97f}, true);
  parts_.fullScreen = Ref<GameObject>(page);
  Text* title = label(element("Title", page, {0.5f, 0.62f}, {}, {900.0f, 90.0f}), "Text", 64.0f);
  title->text = kTestAd;
  parts_.adTitle = Ref<Text>(title);
  parts_.adKind = Ref<Text>(label(element("Kind", page, {0.5f, 0.5f}, {}, {900.0f, 56.0f}), "Text", 30.0f));
  parts_.adUnit = Ref<Text>(label(element("Unit", page, {0.5f, 0.0f}, {0.0f, 24.0f}, {900.0f, 36.0f}), "Text", 16.0f, kSmallPrint));
  GameObject* countdown = element("Countdown", page, {0.5f, 0.25f}, {}, {900.0f, 60.0f});
  auto* countdownLabel = countdown->addComponent<Text>();
  countdownLabel->fontSize = 28.0f;
  countdownLabel->horizontal = HorizontalAlign::Center;
  countdownLabel->vertical = VerticalAlign::Middle;
  parts_.countdown = Ref<Text>(countdownLabel);
  button(page, "Close", "Close", {1.0f, 1.0f}, {-130.0f, -52.0f}, buttons, "CloseAdvertisement");

  GameObject* sheet = stretched("ShareSheet", root);
  fill(sheet, {0.0f, 0.0f, 0.0f, 0.7f}, true);
  GameObject* panel = element("Panel", sheet, {0.5f, 0.5f}, {}, {760.0f, 640.0f});
  fill(panel, {0.96f, 0.96f, 0.97f, 1.0f}, true);
  GameObject* picture = element("Picture", panel, {0.5f, 1.0f}, {0.0f, -190.0f}, {700.0f, 340.0f});
  auto* pictureImage = fill(picture, Color::white(), false);
  pictureImage->preserveAspect = true;
  parts_.picture = Ref<Image>(pictureImage);
  GameObject* words = element("Words", panel, {0.5f, 0.5f}, {0.0f, -90.0f}, {700.0f, 120.0f});
  auto* wordsLabel = words->addComponent<Text>();
  wordsLabel->fontSize = 24.0f;
  wordsLabel->horizontal = HorizontalAlign::Center;
  wordsLabel->vertical = VerticalAlign::Middle;
  wordsLabel->wordWrap = true;
  wordsLabel->color = {0.1f, 0.1f, 0.1f, 1.0f};
  parts_.shareText = Ref<Text>(wordsLabel);
  // The two buttons stand 260 apart and are 220 wide, which leaves a gap of 40 between them.
  button(panel, "CopyPath", ShareSheetService::kCopyPath, {0.5f, 0.0f}, {-130.0f, 56.0f}, buttons, "CopyPath");
  button(panel, "Cancel", "Cancel", {0.5f, 0.0f}, {130.0f, 56.0f}, buttons, "CancelShare");
  parts_.share = Ref<GameObject>(sheet);
}

void ServiceOverlay::onUpdate(float) {
  // The views are copied once, so the rest of the update works from one state even if the service
  // thread moves on. A missing service counts as one with nothing to show.
  const ads::ScreenView mobile = mobileAds_ ? mobileAds_->network()->view() : ads::ScreenView{};
  const ads::ScreenView placement = placementAds_ ? placementAds_->network()->view() : ads::ScreenView{};
  const bool sharing = share_ && share_->isOpen() && !share_->browserSheet();
  const bool fullScreen = mobile.fullScreen || placement.fullScreen;
  const bool banner = mobile.banner || placement.banner;
  // Returns only while nothing has been built. Later updates go on even with nothing to show,
  // because that is how the parts get switched off.
  if (!parts_.root) {
    if (!fullScreen && !banner && !sharing) return;
    build();
  }
  parts_.fullScreen->setActive(fullScreen);
  if (fullScreen) {
    const bool first = mobile.fullScreen;
    const ads::ScreenView& v = first ? mobile : placement;
    // endsAt is a time on the showing service's own clock, so now has to come from the same
    // service. If both have a page up, the mobile one is drawn.
    const double now = (first ? mobileAds_->network() : placementAds_->network())->thread().now();
    const TitleParts title = splitTitle(v.title);
    parts_.adKind->text = title.kind;
    parts_.adUnit->text = title.identifier;
    parts_.countdown->text = countdownText(v, now);
  }
  // A banner gives way to a full-screen page and comes back when the page closes, if its service
  // still reports it.
  parts_.banner->setActive(banner && !fullScreen);
  if (banner) parts_.bannerUnit->text = splitTitle(mobile.banner ? mobile.bannerTitle : placement.bannerTitle).identifier;
  parts_.share->setActive(sharing);
  // The count changes with each opening, so the words are set and the picture is read from disk
  // once per sheet and not every frame. It also catches a new sheet opened with no idle frame in
  // between.
  if (sharing && share_->openedCount() != shareShown_) {
    shareShown_ = share_->openedCount();
    const ShareRequest& request = *share_->openRequest();
    parts_.shareText->text = request.subject + "\n" + request.text;
    if (!request.files.empty()) showPicture(request.files.front().path);
  }
}

void ServiceOverlay::showPicture(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the picture has, which is what makes the
  // size used below right: 100 by 50 pixels give 20000 bytes. The channels variable receives the
  // picture's own number and is not used.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    log::warning("Share: cannot show %s", path.c_str());
    // Clears the sprite, so a picture from an earlier share does not stay on this sheet.
    parts_.picture->sprite = Sprite{};
    return;
  }
  // The pixels are copied into the vector before stb's buffer is freed. The cast comes first so
  // that the product is computed as size_t and not as int.
  Image2D image{w, h, std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(pixels);
  // Zero means no texture has been registered yet. Later pictures replace the contents of the same
  // one, so repeated shares do not pile up textures.
  if (pictureTexture_ == 0) pictureTexture_ = registerTexture(std::move(image));
  else updateTexture(pictureTexture_, std::move(image));
  // Set again after an update too, because a failed load may have left an empty sprite here.
  parts_.picture->sprite = Sprite::fromTexture(pictureTexture_);
}

// One Close button serves both services, so the press goes to each without asking whose page is
// up.
void ServiceOverlay::closeAdvertisement() {
  if (mobileAds_) mobileAds_->pressClose();
  if (placementAds_) placementAds_->pressClose();
}

void ServiceOverlay::copyPath() {
  // The same constant is the button's caption in build(), so the words on the button and the
  // choice reported cannot drift apart.
  if (share_) share_->choose(ShareSheetService::kCopyPath);
}

void ServiceOverlay::cancelShare() {
  if (share_) share_->cancel();
}

}  // namespace ob

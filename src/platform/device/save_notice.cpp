/*
 * Polls the settings store every frame and mirrors its state in one small interface object, built
 * the first time saving fails and afterwards only switched on and off.
 */
#include "platform/device/save_notice.h"

#include "platform/settings/settings.h"
#include "platform/ui/ui.h"

namespace ob {

void SaveNotice::onUpdate(float /*dtSeconds*/) {
  const bool failing = settings_.store().cannotSave();
  if (failing && !root_) build();
  // Switches only when the state differs, so a steady state costs one comparison a frame. While
  // saving has never failed there is no root, and both this line and shown() must allow for that.
  if (root_ && root_->activeSelf() != failing) root_->setActive(failing);
}

bool SaveNotice::shown() const { return root_ && root_->activeInHierarchy(); }

void SaveNotice::build() {
  GameObject* root = createObject(kRootName);
  keepAcrossLoads(root);
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  canvas->matchWidthOrHeight = 0.5f;
  GameObject* strip = createObject("Strip", root);
  auto* rect = strip->addComponent<RectTransform>();
  rect->setFixed({0.5f, 1.0f}, {0.0f, -14.0f}, {540.0f, 26.0f});   // A thin line at the very top
  auto* back = strip->addComponent<Image>();
  back->color = {0.45f, 0.08f, 0.06f, 0.85f};
  back->raycastTarget = false;   // Never in the way of a press
  GameObject* words = createObject("Text", strip);
  words->addComponent<RectTransform>()->stretch(2.0f);
  auto* text = words->addComponent<Text>();
  text->text = kText;
  text->fontSize = 17.0f;
  text->horizontal = HorizontalAlign::Center;
  text->vertical = VerticalAlign::Middle;
  text->color = Color::white();
  root_ = Ref<GameObject>(root);
}

}  // namespace ob

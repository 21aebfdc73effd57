/*
 * Turns an Escape press into a press of the button that leaves the open panel.
 */
#include "game/menu_escape_key.h"

#include "game/scene_util.h"
#include "platform/input/input.h"
#include "platform/ui/tweeners.h"

namespace ob::game {
namespace {

// Open, and not shrinking away.
bool isOpen(const Ref<GameObject>& panel) {
  // A closed panel stays active after shrinking, so the tweener's direction has to decide.
  const TweenScale* grow = tweenerOf<TweenScale>(panel);
  return panel && panel->activeSelf() && grow && grow->forward();
}

}  // namespace

void MenuEscapeKey::update() {
  if (!Input::keyDown(Key::Escape)) return;
  for (const Way& w : ways)
    if (isOpen(w.panel)) return press(w.back);
  if (menuUI && menuUI->activeSelf()) press(quit);
}

}  // namespace ob::game

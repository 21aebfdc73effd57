/*
 * Builds the menu's widgets from small pieces: box draws a background, label writes text, button
 * joins the two and binds a press, popUp makes a hidden window and dialog fills one with a
 * question and two buttons. Each call adds objects or components under what it is given and
 * returns the part its caller goes on with.
 */
#include "content/menu_blocks.h"

#include "game/menu.h"
#include "platform/ui/tweeners.h"

namespace ob::content::menu_ui {

Image* box(GameObject* o, Vec2 size, float radius, const BoxStyle& style) {
  Image* image = o->addComponent<Image>();
  const BoxPicture picture = boxPicture(size, radius, style);
  image->sprite = Sprite::fromTexture(picture.texture);
  // The end columns belong to this very picture, so sprite and end width must come from the same
  // boxPicture call.
  image->slicedEndPixels = picture.endPixels;
  return image;
}

Text* label(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
            Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* o = createObject(name, parent);
  RectTransform* rt = o->addComponent<RectTransform>();
  // The width alone decides: at 0 the label stretches over its parent, and anchor, position and
  // height are ignored.
  if (size.x > 0.0f) {
    // With the pivot on the anchor, position runs between matching points of label and parent:
    // anchor {0.5, 1} and position {0, -24} put the label's top edge 24 below the parent's top.
    rt->pivot = anchor;
    rt->setFixed(anchor, position, size);
  } else {
    rt->stretch();
  }
  Text* t = o->addComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->fontStyle = FontStyle::Bold;
  t->color = color;
  t->horizontal = HorizontalAlign::Center;
  t->vertical = VerticalAlign::Middle;
  return t;
}

Button* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
               Vec2 size, Look look, Component* target, const char* operation, int argument) {
  RectTransform* rt = element(parent, name, anchor, position, size);
  box(&rt->gameObject(), size, 18.0f, styleOf(look));
  Button* b = rt->gameObject().addComponent<Button>();
  b->pressedColor = {0.72f, 0.72f, 0.72f, 1.0f};
  b->onClick.add(target, operation, argument);
  const float fontSize = size.y > 110.0f ? 52.0f : 30.0f;   // The big play button shouts
  if (!caption.empty()) label(&rt->gameObject(), "Caption", caption, fontSize, kInk);
  return b;
}

PopUp popUp(GameObject* canvas, const std::string& name, Vec2 windowSize, const std::string& title) {
  PopUp p;
  p.root = filling(canvas, name);
  Image* veil = p.root->addComponent<Image>();
  veil->color = {0.0f, 0.0f, 0.0f, 0.55f};
  TweenScale* grow = p.root->addComponent<TweenScale>();
  grow->from = Vec3{0.0f, 0.0f, 1.0f};
  grow->to = Vec3::one();
  grow->duration = 0.28f;
  grow->curve = TweenCurve::Custom;
  // At 0.7 of the 0.28 s, about 0.2 s in, the scale reaches 1.06, then settles at 1.
  grow->customCurve = AnimationCurve({{0.0f, 0.0f, 0.0f, 3.2f}, {0.7f, 1.06f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
  // The tweener is off, the scale equals its starting value and the root is inactive. Activating
  // the root alone therefore shows nothing; the tweener has to run as well.
  grow->setEnabled(false);
  p.root->transform().setLocalScale({0.0f, 0.0f, 1.0f});
  p.root->setActive(false);

  RectTransform* w = element(p.root, "Window", {0.5f, 0.5f}, kAboveBanner, windowSize);
  box(&w->gameObject(), windowSize, 26.0f, styleOf(Look::Dialog));
  p.window = &w->gameObject();
  label(p.window, "Title", title, 46.0f, kInk, {0.5f, 1.0f}, {0.0f, -24.0f}, {windowSize.x - 60.0f, 64.0f});
  RectTransform* rule = element(p.window, "Rule", {0.5f, 1.0f}, {0.0f, -96.0f}, {windowSize.x - 120.0f, 4.0f});
  Image* ruleImage = rule->gameObject().addComponent<Image>();
  ruleImage->color = kBlood;
  // The rule is only decoration, so it stays out of press detection; the veil keeps the default.
  ruleImage->raycastTarget = false;
  return p;
}

GameObject* dialog(GameObject* canvas, game::Menu& menu, const std::string& name, const std::string& title,
                   const std::string& question, const char* yes, const char* yesOperation, const char* no,
                   const char* noOperation) {
  const PopUp p = popUp(canvas, name, {700.0f, 400.0f}, title);
  label(p.window, "Question", question, 30.0f, kInk, {0.5f, 1.0f}, {0.0f, -130.0f}, {620.0f, 110.0f})->wordWrap = true;
  // Centres at -150 and 150 with a width of 260 span -280 to -20 and 20 to 280, leaving a gap of
  // 40 inside the 700 wide window.
  button(p.window, "NoButton", no, {0.5f, 0.0f}, {-150.0f, 40.0f}, {260.0f, kTouch}, Look::Secondary, &menu, noOperation);
  button(p.window, "YesButton", yes, {0.5f, 0.0f}, {150.0f, 40.0f}, {260.0f, kTouch}, Look::Primary, &menu, yesOperation);
  return p.root;
}

}  // namespace ob::content::menu_ui

/*
 * Shows a still loading screen: a near-black camera background with one bold label on a canvas.
 * Nothing is kept or updated afterwards, and every call creates a new camera and canvas.
 */
#include "content/game_scene_placeholder.h"

#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace ob::content {

void buildGameScenePlaceholder() {
  GameObject* cam = createObject("Main Camera");
  cam->tag = "MainCamera";
  cam->addComponent<Camera>()->backgroundColor = {0.03f, 0.03f, 0.035f, 1.0f};

  GameObject* canvasObject = createObject("UI");
  Canvas* canvas = canvasObject->addComponent<Canvas>();
  canvas->matchWidthOrHeight = 1.0f;
  GameObject* o = createObject("Loading", canvasObject);
  // Filling the canvas lets the centred alignment below put the words mid-screen.
  o->addComponent<RectTransform>()->stretch();
  Text* text = o->addComponent<Text>();
  text->text = "Loading...";
  text->fontSize = 48.0f;
  text->fontStyle = FontStyle::Bold;
  text->color = {0.94f, 0.92f, 0.87f, 1.0f};
  text->horizontal = HorizontalAlign::Center;
  text->vertical = VerticalAlign::Middle;
}

}  // namespace ob::content

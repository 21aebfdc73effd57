// The menu's building blocks: its boxes, labels, buttons, pop-ups and two-answer dialogs.
#pragma once
#include <string>

#include "content/menu_look.h"
#include "content/ui_blocks.h"
#include "platform/ui/ui.h"

namespace ob::game {
class Menu;
}

namespace ob::content::menu_ui {

// An image of the object drawing a box of that size (menu_look.h).
Image* box(GameObject* o, Vec2 size, float radius, const BoxStyle& style);
// A bold, centred label; without a size it fills its parent.
Text* label(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
            Vec2 anchor = {0.5f, 0.5f}, Vec2 position = {}, Vec2 size = {0.0f, 0.0f});
// A pressable box with a caption, bound to one operation of target.
Button* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
               Vec2 size, Look look, Component* target, const char* operation, int argument = 0);
// A full-screen pop-up: a dark veil that takes every press, and a window in the middle that the
// scale tweener grows from nothing (a small overshoot, so it lands with a bump). Built hidden.
PopUp popUp(GameObject* canvas, const std::string& name, Vec2 windowSize, const std::string& title);
// A question with two answers, bound to the Menu's operations; its root.
GameObject* dialog(GameObject* canvas, game::Menu& menu, const std::string& name, const std::string& title,
                   const std::string& question, const char* yes, const char* yesOperation, const char* no,
                   const char* noOperation);

}  // namespace ob::content::menu_ui

/*
 * Turns an Escape press into a press of one on-screen button, chosen from the pop-ups open at that
 * moment.
 */
#include "game/game_escape_key.h"

#include "game/pop_ups.h"
#include "game/scene_util.h"
#include "platform/input/input.h"

namespace ob::game {

void GameEscapeKey::update() {
  if (!Input::keyDown(Key::Escape)) return;
  const OpenPopUps open = OpenPopUps::inScene();
  switch (escapeDoes(open)) {
    case EscapeDoes::Pause: return press(pause);
    // Backing out of a front pop-up other than Pause presses shopBack.
    case EscapeDoes::BackOut: return press(frontPopUp(open) == PopUp::Pause ? resume : shopBack);
    case EscapeDoes::Nothing: return;
  }
}

}  // namespace ob::game

// The game scene's pop-ups, and the one rule for which of them is in front and what Escape and
// pause do then.
//
// Several pop-ups can be open at once only by a race (the player dies on the frame pause is
// pressed, the mission's last kill is followed by a death within its second): each opens by its
// own operation and none closes another. The rule decides which one the player sees and works:
//
//   in front      the first open one of kFrontFirst: pause, shop, mission complete, game over,
//                 revive. The interface draws them in that order (the front one on top), so taps
//                 reach only the front one; the revive countdown runs only while it is in front.
//   pause         only over open play: refused while any pop-up is open (the pause pop-up included)
//   the shop      opens only over open play too; aimed at still, it opens once the front one closes
//   Escape        backs out of the front pop-up where it has a way back (pause: resume, shop:
//                 back); the others ask for a choice and Escape leaves them be; with none open it
//                 pauses
//   time          pause, shop and mission complete freeze play (time scale 0); closing one
//                 resumes play only when no other that freezes it is still open
#pragma once

namespace ob::game {

enum class PopUp { None, Pause, Shop, MissionComplete, GameOver, Revive };

// Front first; the interface builds them in the reverse order, so the front one draws on top.
inline constexpr PopUp kFrontFirst[] = {PopUp::Pause, PopUp::Shop, PopUp::MissionComplete, PopUp::GameOver,
                                        PopUp::Revive};

// Which pop-ups are open.
struct OpenPopUps {
  bool pause = false;
  bool shop = false;
  bool missionComplete = false;
  bool gameOver = false;
  bool revive = false;

  bool isOpen(PopUp p) const;
  OpenPopUps with(PopUp p) const;   // The same, with p open too
  static OpenPopUps inScene();      // As GameManager.Instance and GameProgression.Instance hold them now
};

enum class EscapeDoes { Nothing, Pause, BackOut };

PopUp frontPopUp(const OpenPopUps& open);        // None when none is open
bool mayOpenOverPlay(const OpenPopUps& open);    // Pause and the shop: true only when none is open
EscapeDoes escapeDoes(const OpenPopUps& open);   // What Escape does now (BackOut: the front one's way back)
bool freezesPlay(PopUp p);                       // Pause, shop, mission complete
bool playFrozen(const OpenPopUps& open);         // One that freezes play is open

// Time scale 1 again unless a pop-up that freezes play is still open: what closing one does.
void ResumePlayUnlessFrozen();

}  // namespace ob::game

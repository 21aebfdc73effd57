// Input test helpers: a headless engine with the input service on a 1280x720 screen, driven by
// short text lines so that cases read as tables, one line a frame:
//   "down 0 100 200; move 0 110 200; up 0"   fingers (ids as given)
//   "mdown 0 100 200; mup 0 100 200"         mouse button 0 left, 1 right, 2 middle, at a position
//   "mmove 300 400", "mdelta 10 -5"          pointer to a position; relative motion (y up)
//   "key W down; key W up"                   keys by name (A D S W F P R 1 2 Space LeftShift ...)
//   "capture", "release", "focus"            pointer capture on and off; window focus lost
// The same lines can be fed as SDL events instead (Feed::Sdl): fingers become SDL fingers with
// large ids on one touch device, mouse positions become window points with the origin upper left.
#pragma once
#include <SDL.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "support/engine_fixture.h"
#include "support/test_bindings.h"

namespace ob::test {

enum class Feed { Scripted, Sdl };

inline const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

// "0 Began (100,200) d(0,0); 1 Moved ..." in touch order; empty with no touches.
inline std::string describeTouches() {
  std::string out;
  char buf[128];
  for (const Touch& t : Input::touches()) {
    std::snprintf(buf, sizeof buf, "%d %s (%g,%g) d(%g,%g)", t.fingerId, phaseName(t.phase), t.position.x,
                  t.position.y, t.deltaPosition.x, t.deltaPosition.y);
    out += (out.empty() ? "" : "; ") + std::string(buf);
  }
  return out;
}

struct KeyName {
  const char* name;
  Key key;
  SDL_Scancode scancode;
};
inline constexpr KeyName kKeyNames[] = {
    {"A", Key::A, SDL_SCANCODE_A},         {"D", Key::D, SDL_SCANCODE_D},
    {"S", Key::S, SDL_SCANCODE_S},         {"W", Key::W, SDL_SCANCODE_W},
    {"F", Key::F, SDL_SCANCODE_F},         {"P", Key::P, SDL_SCANCODE_P},
    {"R", Key::R, SDL_SCANCODE_R},         {"1", Key::Num1, SDL_SCANCODE_1},
    {"2", Key::Num2, SDL_SCANCODE_2},      {"Space", Key::Space, SDL_SCANCODE_SPACE},
    {"LeftShift", Key::LeftShift, SDL_SCANCODE_LSHIFT}, {"Escape", Key::Escape, SDL_SCANCODE_ESCAPE},
    {"Enter", Key::Enter, SDL_SCANCODE_RETURN}, {"Up", Key::Up, SDL_SCANCODE_UP},
    {"Down", Key::Down, SDL_SCANCODE_DOWN}, {"Left", Key::Left, SDL_SCANCODE_LEFT},
    {"Right", Key::Right, SDL_SCANCODE_RIGHT}, {"F11", Key::F11, SDL_SCANCODE_F11},
};

inline const KeyName& keyNamed(const std::string& name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k;
  ADD_FAILURE() << "no key named " << name;
  return kKeyNames[0];
}

// Everything a frame's input reads, as one line, so two runs can be compared frame by frame.
inline std::string describeFrame() {
  std::string out = "touches[" + describeTouches() + "] keys[";
  for (const KeyName& k : kKeyNames) {
    if (Input::key(k.key)) out += std::string(k.name) + " ";
    if (Input::keyDown(k.key)) out += std::string(k.name) + "+ ";
    if (Input::keyUp(k.key)) out += std::string(k.name) + "- ";
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, "] mouse[%d%d%d %d%d%d %d%d%d (%g,%g)] axes[%g %g %g %g] captured %d",
                Input::mouseButton(0), Input::mouseButton(1), Input::mouseButton(2), Input::mouseButtonDown(0),
                Input::mouseButtonDown(1), Input::mouseButtonDown(2), Input::mouseButtonUp(0),
                Input::mouseButtonUp(1), Input::mouseButtonUp(2), Input::mousePosition().x,
                Input::mousePosition().y, Input::axis("Horizontal"), Input::axis("Vertical"),
                Input::axis("Mouse X"), Input::axis("Mouse Y"), Input::pointerCaptured());
  return out + buf;
}

// A case of a table (a name and its frames) run through one of the two feeds. Every table runs
// both ways, and both must read the same on every frame.
template <class Case>
struct Fed {
  const Case* c = nullptr;
  Feed feed = Feed::Scripted;
};

template <class Case>
void PrintTo(const Fed<Case>& f, std::ostream* os) {
  *os << f.c->name << (f.feed == Feed::Sdl ? " (SDL)" : " (scripted)");
}

template <class Case, std::size_t N>
std::vector<Fed<Case>> bothFeeds(const Case (&cases)[N]) {
  std::vector<Fed<Case>> out;
  for (const Case& c : cases) {
    out.push_back({&c, Feed::Scripted});
    out.push_back({&c, Feed::Sdl});
  }
  return out;
}

template <class Case>
std::string fedName(const ::testing::TestParamInfo<Fed<Case>>& info) {
  return std::string(info.param.c->name) + (info.param.feed == Feed::Sdl ? "_Sdl" : "_Scripted");
}

class InputTest : public EngineTest {
 protected:
  static constexpr Vec2 kScreen{1280.0f, 720.0f};
  static constexpr std::int64_t kTouchDevice = 7;
  InputSystem input{kScreen};
  InputSystem* target = &input;   // The service the helpers feed
  Vec2 sdlMouse;   // Where the SDL feed last put the pointer, pixels origin lower left

  InputTest() {
    input.setBindings(testBindings());
    engine.addSystem(&input);
  }

  static std::int64_t sdlFingerId(int finger) { return 4000000011LL + 7919LL * finger; }

  void sdl(const SDL_Event& e) { target->handleEvent(e); }

  void sdlFinger(Uint32 type, int finger, Vec2 p) {
    SDL_Event e{};
    e.tfinger.type = type;
    e.tfinger.touchId = kTouchDevice;
    e.tfinger.fingerId = sdlFingerId(finger);
    e.tfinger.x = p.x / kScreen.x;
    e.tfinger.y = 1.0f - p.y / kScreen.y;
    sdl(e);
  }
  void sdlMotion(Vec2 p, Vec2 rel) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.x = static_cast<Sint32>(p.x);
    e.motion.y = static_cast<Sint32>(kScreen.y - p.y);
    e.motion.xrel = static_cast<Sint32>(rel.x);
    e.motion.yrel = static_cast<Sint32>(-rel.y);
    sdl(e);
    sdlMouse = p;
  }
  void sdlButton(int button, bool down, Vec2 p) {
    static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    SDL_Event e{};
    e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = 0;
    e.button.button = kButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(p.x);
    e.button.y = static_cast<Sint32>(kScreen.y - p.y);
    sdl(e);
    sdlMouse = p;
  }
  void sdlKey(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    sdl(e);
  }
  void sdlFocusLost() {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sdl(e);
  }

  // One line of commands (see the top of this file), fed for the next frame.
  void feed(const std::string& line, Feed how = Feed::Scripted) {
    std::stringstream commands(line);
    std::string command;
    while (std::getline(commands, command, ';')) {
      std::stringstream in(command);
      std::string op;
      in >> op;
      if (op.empty()) continue;
      int id = 0;
      float x = 0.0f;
      float y = 0.0f;
      if (op == "down" || op == "move") {
        in >> id >> x >> y;
        if (how == Feed::Sdl) sdlFinger(op == "down" ? SDL_FINGERDOWN : SDL_FINGERMOTION, id, {x, y});
        else if (op == "down") target->scriptTouchDown(id, {x, y});
        else target->scriptTouchMove(id, {x, y});
      } else if (op == "up") {
        in >> id;
        if (how == Feed::Sdl) sdlFinger(SDL_FINGERUP, id, lastFingerPosition(id));
        else target->scriptTouchUp(id);
      } else if (op == "mdown" || op == "mup") {
        in >> id >> x >> y;
        if (how == Feed::Sdl) sdlButton(id, op == "mdown", {x, y});
        else target->scriptMouseButton(id, op == "mdown", {x, y});
      } else if (op == "mmove") {
        in >> x >> y;
        if (how == Feed::Sdl) sdlMotion({x, y}, Vec2{x, y} - sdlMouse);
        else target->scriptMouseMove({x, y});
      } else if (op == "mdelta") {
        in >> x >> y;
        if (how == Feed::Sdl) sdlMotion(sdlMouse, {x, y});
        else target->scriptMouseDelta({x, y});
      } else if (op == "key") {
        std::string name;
        std::string state;
        in >> name >> state;
        const KeyName& k = keyNamed(name);
        if (how == Feed::Sdl) sdlKey(k.scancode, state == "down");
        else target->scriptKey(k.key, state == "down");
      } else if (op == "capture" || op == "release") {
        target->setPointerCaptured(op == "capture");
      } else if (op == "focus") {
        if (how == Feed::Sdl) sdlFocusLost();
        else target->scriptFocusLost();
      } else {
        ADD_FAILURE() << "unknown input command: " << op;
      }
      if (op == "down" || op == "move") fingerPositions_[id] = {x, y};
    }
  }

  // Feeds a line and runs the frame that reads it.
  void step(const std::string& line, Feed how = Feed::Scripted) {
    feed(line, how);
    frame();
  }

  // Every frame of a case through its feed: check(frameStep, frameNumber) after each frame.
  template <class Case, class Check>
  void runFrames(const Fed<Case>& fed, Check check) {
    int n = 0;
    for (const auto& f : fed.c->frames) {
      step(f.feed, fed.feed);
      check(f, n++);
    }
  }

 private:
  Vec2 lastFingerPosition(int id) const {
    const auto it = fingerPositions_.find(id);
    return it == fingerPositions_.end() ? Vec2{} : it->second;
  }
  std::map<int, Vec2> fingerPositions_;
};

}  // namespace ob::test

// Fixture for the physics tests: the headless engine with a PhysicsSystem, helpers that build
// small scenes, and a component that records the contact hooks it hears.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace ob::test {

// Records every contact hook as "enter Other", "stay Other", "exit Other", "hit Other".
struct ContactLog : Component {
  std::vector<std::string> events;
  void onTriggerEnter(Collider& c) override { events.push_back("enter " + c.gameObject().name); }
  void onTriggerStay(Collider& c) override { events.push_back("stay " + c.gameObject().name); }
  void onTriggerExit(Collider& c) override { events.push_back("exit " + c.gameObject().name); }
  void onControllerColliderHit(const ControllerColliderHit& h) override {
    events.push_back("hit " + h.collider->gameObject().name);
    hits.push_back(h);
  }
  int count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }
  std::vector<ControllerColliderHit> hits;
};

class PhysicsTest : public EngineTest {
 public:
  PhysicsTest() { engine.addSystem(&physics); }

  // One frame that holds exactly one fixed step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.step(Time::fixedDeltaTime());
  }

  GameObject* place(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
    GameObject* o = createObject(name, parent);
    o->transform().setPosition(position);
    return o;
  }
  GameObject* box(const std::string& name, Vec3 position, Vec3 size, GameObject* parent = nullptr) {
    GameObject* o = place(name, position, parent);
    o->addComponent<BoxCollider>(size);
    return o;
  }
  GameObject* triggerBox(const std::string& name, Vec3 position, Vec3 size) {
    GameObject* o = place(name, position);
    o->addComponent<BoxCollider>(size)->setTrigger(true);
    return o;
  }
  GameObject* floor(float y = 0.0f) { return box("Floor", {0, y - 0.5f, 0}, {100, 1, 100}); }

  // A character capsule standing with its feet on height feetY, once it has landed.
  CharacterController* character(Vec3 feet, float radius = 0.5f, float height = 2.0f) {
    GameObject* o = place("Player", feet + Vec3{0, height * 0.5f, 0});
    return o->addComponent<CharacterController>(radius, height);
  }
  // Moves the capsule by velocity x fixed step, once per fixed step, for the given steps.
  void walk(CharacterController& cc, Vec3 velocity, int steps) {
    for (int i = 0; i < steps; ++i) {
      cc.move(velocity * Time::fixedDeltaTime());
      step();
    }
  }
  // Lets the capsule fall onto what is below it.
  void settle(CharacterController& cc, int steps = 30) { walk(cc, {0, -5, 0}, steps); }

  PhysicsSystem physics;
};

}  // namespace ob::test

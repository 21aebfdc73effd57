// Trigger volumes: enter once, stay every step, leave once; pairs that end when a side leaves
// the world; pairs that never report.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace ob::test {
namespace {

// The last two kinds are built identically and differ only in moveTo: one goes through the
// controller's move, the other has its position set directly.
enum class Mover { KinematicBody, DynamicBody, ChildOfABody, Character, CharacterMovedByCode };

// The volume is a 2 m trigger cube at the origin; a mover is built at x = -5.
struct Scene {
  // All pointers stay null until build fills them. The body and its log remain null except for
  // ChildOfABody, and tests use that to decide whether there is a third log to check.
  GameObject* volume = nullptr;
  GameObject* mover = nullptr;      // The object carrying the mover's collider
  GameObject* body = nullptr;       // The object carrying its Rigidbody, when that is another object
  ContactLog* volumeLog = nullptr;
  ContactLog* moverLog = nullptr;
  ContactLog* bodyLog = nullptr;
};

// Shared base of the trigger tests. Call build before moveTo, since build records which object is
// to be moved and how.
class TriggerTest : public PhysicsTest {
 protected:
  Scene build(Mover kind) {
    Scene s;
    s.volume = triggerBox("Volume", {0, 0, 0}, {2, 2, 2});
    s.volumeLog = s.volume->addComponent<ContactLog>();
    switch (kind) {
      case Mover::KinematicBody:
        // The cube spans x = -5.25 to -4.75 and the volume -1 to 1, so the pair starts well apart.
        s.mover = box("Mover", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
        s.mover->addComponent<Rigidbody>()->setKinematic(true);
        break;
      case Mover::DynamicBody:
        s.mover = box("Mover", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
        // Without this the body would fall during the steps, and its position would no longer be
        // the one the test set.
        s.mover->addComponent<Rigidbody>()->setUseGravity(false);
        break;
      case Mover::ChildOfABody:
        // The carrier has no collider of its own. Whatever its log hears must come from the
        // child's collider.
        s.body = place("Carrier", {-5, 0, 0});
        s.body->addComponent<Rigidbody>()->setKinematic(true);
        s.bodyLog = s.body->addComponent<ContactLog>();
        s.mover = box("Mover", {-5, 0, 0}, {0.5f, 0.5f, 0.5f}, s.body);
        break;
      case Mover::Character:
      case Mover::CharacterMovedByCode:
        s.mover = place("Mover", {-5, 0, 0});
        s.mover->addComponent<CharacterController>(0.3f, 1.0f);
        break;
    }
    s.moverLog = s.mover->addComponent<ContactLog>();
    // A child is moved through its carrier, so the body takes the collider along. The other kinds
    // move themselves.
    moved_ = s.body ? s.body : s.mover;
    kind_ = kind;
    return s;
  }
  void moveTo(Vec3 p) {
    if (kind_ == Mover::Character) {
      auto* cc = moved_->getComponent<CharacterController>();
      // The controller takes a displacement, not a target, so the current position is subtracted:
      // from x = -5 to the origin is a move of +5.
      cc->move(p - moved_->transform().position());
    } else {
      moved_->transform().setPosition(p);
    }
  }

 private:
  GameObject* moved_ = nullptr;
  Mover kind_ = Mover::KinematicBody;
};

struct PassCase {
  const char* name;
  Mover mover;
};

class TriggerPassTest : public TriggerTest, public ::testing::WithParamInterface<PassCase> {};

// The same three positions, before, inside and past the volume, are run for each kind of mover,
// and the complete event lists are compared. An extra, missing or misordered event therefore
// fails.
TEST_P(TriggerPassTest, EnterOnceStayEveryStepLeaveOnce) {
  Scene s = build(GetParam().mover);
  // Steps outside the volume first, which must add no event to the lists.
  step(2);
  moveTo({0, 0, 0});
  step(5);
  moveTo({5, 0, 0});
  step(3);

  // Enter and the first stay arrive in the same step, so 5 steps inside give one enter and five
  // stays. The exit comes once, and the remaining steps outside add nothing.
  const std::vector<std::string> expectedVolume{"enter Mover", "stay Mover", "stay Mover", "stay Mover", "stay Mover", "stay Mover",
                                                "exit Mover"};
  EXPECT_EQ(s.volumeLog->events, expectedVolume);
  const std::vector<std::string> expectedMover{"enter Volume", "stay Volume", "stay Volume", "stay Volume", "stay Volume",
                                               "stay Volume", "exit Volume"};
  EXPECT_EQ(s.moverLog->events, expectedMover);
  // Set only for ChildOfABody. The carrier's log must match the child's event for event, including
  // the name of the volume.
  if (s.bodyLog) {
    EXPECT_EQ(s.bodyLog->events, expectedMover) << "the object carrying the body hears its parts' touches";
  }
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerPassTest,
                         ::testing::Values(PassCase{"KinematicBody", Mover::KinematicBody}, PassCase{"DynamicBody", Mover::DynamicBody},
                                           PassCase{"ChildColliderOfABody", Mover::ChildOfABody},
                                           PassCase{"CharacterCapsuleMoving", Mover::Character},
                                           PassCase{"CharacterCapsulePlacedByCode", Mover::CharacterMovedByCode}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  void (*end)(Scene& s);
  int volumeExits;     // -1: not checked (the volume's own object is going)
  // -1: not checked (the mover's own object is going)
  int moverExits;
};

class TriggerEndTest : public TriggerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TriggerEndTest, LeavingTheWorldInsideAVolumeEndsThePairOnce) {
  const EndCase& c = GetParam();
  Scene s = build(Mover::KinematicBody);
  // Moved in before any step has run, so the first step already finds the overlap and three steps
  // give exactly three stays.
  moveTo({0, 0, 0});
  step(3);
  // Fatal, because the counts after the end mean nothing unless the pair was really touching.
  ASSERT_EQ(s.volumeLog->count("stay Mover"), 3);
  c.end(s);
  // Further steps show that the exit is not repeated and that no stay follows it.
  step(3);

  // A log on a destroyed object goes with it, so its pointer must not be read. The -1 in the table
  // keeps the test away from it.
  if (c.volumeExits >= 0) {
    EXPECT_EQ(s.volumeLog->count("exit Mover"), c.volumeExits);
    EXPECT_EQ(s.volumeLog->count("stay Mover"), 3);
  }
  if (c.moverExits >= 0) {
    EXPECT_EQ(s.moverLog->count("exit Volume"), c.moverExits);
    EXPECT_EQ(s.moverLog->count("stay Volume"), 3);
  }
}

// An object that is switched off does not hear its own exit, so it counts 0 while the other side
// counts 1. Disabling just the collider leaves both objects active, and both hear it. Disabling
// the mover's body leaves two colliders without a moving side, which ends the pair for both.
INSTANTIATE_TEST_SUITE_P(
    Ends, TriggerEndTest,
    ::testing::Values(EndCase{"VolumeObjectSwitchedOff", [](Scene& s) { s.volume->setActive(false); }, 0, 1},
                      EndCase{"VolumeColliderDisabled", [](Scene& s) { s.volume->getComponent<Collider>()->setEnabled(false); }, 1, 1},
                      EndCase{"VolumeDestroyedAtOnce", [](Scene& s) { destroyImmediate(s.volume); }, -1, 1},
                      EndCase{"MoverObjectSwitchedOff", [](Scene& s) { s.mover->setActive(false); }, 1, 0},
                      EndCase{"MoverBodyDisabledLeavesOnlyRestingColliders",
                              [](Scene& s) { s.mover->getComponent<Rigidbody>()->setEnabled(false); }, 1, 1},
                      EndCase{"MoverDestroyedAtOnce", [](Scene& s) { destroyImmediate(s.mover); }, 1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SilentCase {
  const char* name;
  // Receives the volume as well, for the case that must name it to ignore the pair.
  void (*build)(PhysicsTest& t, GameObject* volume);
};

class SilentPairTest : public TriggerTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentPairTest, PairsWithoutAMovingSideNeverReport) {
  Scene s = build(Mover::KinematicBody);   // Stays outside at x = -5
  GetParam().build(*this, s.volume);
  step(5);
  // Only the volume's log is read. It must be wholly empty, so a lone enter or exit would fail as
  // well as a stay.
  EXPECT_TRUE(s.volumeLog->events.empty());
}

// Overlaps from the start, but neither side carries a Rigidbody.
void restingInside(PhysicsTest& t, GameObject*) { t.box("Crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}); }
void movedInByCode(PhysicsTest& t, GameObject*) {
  GameObject* gate = t.box("Gate", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
  // This step runs with the gate still outside, at x = -3. Without it the gate would be at the
  // origin by the first step, and the case would be the same as a collider resting inside.
  t.step();
  gate->transform().setPosition({0, 0, 0});
}
// The inner cube lies entirely within the volume, yet neither trigger has a body.
void volumeInVolume(PhysicsTest& t, GameObject*) { t.triggerBox("Inner", {0, 0, 0}, {1, 1, 1}); }
void ignoredMover(PhysicsTest& t, GameObject* volume) {
  GameObject* crate = t.box("Ignored", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  crate->addComponent<Rigidbody>()->setKinematic(true);
  // A kinematic body inside the volume would normally report. The pair is ignored before the first
  // step, so not even an enter may come through.
  Physics::ignoreCollision(*crate->getComponent<Collider>(), *volume->getComponent<Collider>());
}

INSTANTIATE_TEST_SUITE_P(Pairs, SilentPairTest,
                         ::testing::Values(SilentCase{"RestingColliderInside", &restingInside},
                                           SilentCase{"ColliderMovedInByCodeWithoutABody", &movedInByCode},
                                           SilentCase{"VolumeInsideAVolume", &volumeInVolume},
                                           SilentCase{"IgnoredPair", &ignoredMover}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bridge volume switches itself off from the player's enter hook.
struct SwitchOffOnEnter : Component {
  void onTriggerEnter(Collider& other) override {
    // Recorded before the switch-off, so the enter stays first in the list even if the exit
    // arrives during setActive.
    events.push_back("enter " + other.gameObject().name);
    other.gameObject().setActive(false);
  }
  void onTriggerStay(Collider& other) override { events.push_back("stay " + other.gameObject().name); }
  void onTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name); }
  std::vector<std::string> events;
};

TEST_F(TriggerTest, AVolumeSwitchedOffFromAnEnterHookEndsAtOnce) {
  Scene s = build(Mover::KinematicBody);
  auto* hook = s.mover->addComponent<SwitchOffOnEnter>();
  moveTo({0, 0, 0});
  step(3);
  // No stay comes between the two, although an enter is normally followed by a stay in the same
  // step. The exit appears once over all three steps.
  EXPECT_EQ(hook->events, (std::vector<std::string>{"enter Volume", "exit Volume"}));
  EXPECT_EQ(s.volumeLog->events, (std::vector<std::string>{"enter Mover"}));   // Its object is off
}

TEST_F(TriggerTest, IgnoringATouchingPairEndsItAndUnignoringStartsItAgain) {
  Scene s = build(Mover::KinematicBody);
  moveTo({0, 0, 0});
  step(2);
  Collider& mover = *s.mover->getComponent<Collider>();
  Collider& volume = *s.volume->getComponent<Collider>();
  // The pair has no order: it is ignored as (volume, mover), then queried and restored as (mover,
  // volume).
  Physics::ignoreCollision(volume, mover);
  EXPECT_TRUE(Physics::isIgnoringCollision(mover, volume));
  step(3);
  Physics::ignoreCollision(mover, volume, false);
  step(1);
  // Two steps give an enter and two stays. The three ignored steps add a single exit. The one step
  // after restoring starts afresh with an enter and a stay, though nothing has moved.
  EXPECT_EQ(s.volumeLog->events,
            (std::vector<std::string>{"enter Mover", "stay Mover", "stay Mover", "exit Mover", "enter Mover", "stay Mover"}));
}

TEST_F(TriggerTest, PairsReportInTheCollidersCreationOrder) {
  Scene s = build(Mover::KinematicBody);
  // Same place and size as the first volume, so only the order of creation can tell the two apart.
  GameObject* second = triggerBox("Second", {0, 0, 0}, {2, 2, 2});
  (void)second;
  moveTo({0, 0, 0});
  step(1);
  // The order holds within each kind of event: both enters come first, then both stays, not enter
  // and stay volume by volume.
  EXPECT_EQ(s.moverLog->events, (std::vector<std::string>{"enter Volume", "enter Second", "stay Volume", "stay Second"}));
}

}  // namespace
}  // namespace ob::test

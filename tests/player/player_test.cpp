// The player component: the pitch limit, touch look and the gun's kick, death handled once and
// the revive, shop protection with invincibility, the laboratory volume, the bridge trigger and
// spent bullet cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace ob::test {
namespace {

// ---- ClampAngle ----

struct ClampCase {
  // Becomes the test's name, so each one in a table must be unique and made only of letters,
  // digits and underscores.
  const char* name;
  // Degrees as a rotation stores them, where looking up counts down from 360; negative input is
  // allowed too.
  float angle;
  float expected;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

// The expected values show the rule: the input is first wrapped into 0 to 360, then 0 to 180
// counts as looking down and is capped at 60, and everything above 180 counts as looking up and is
// raised to at least 300, which is -60 wrapped.
class ClampAngleTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampAngleTest, PitchIsHeldWithinSixtyDegrees) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(Player::ClampAngle(c.angle, -60.0f, 60.0f), c.expected);
}

// -90 wraps to 270, which is on the upward side and short of 300, so it comes back as 300. The
// pair 180 and 180.5 fixes where the sides meet: exactly 180 still goes down to 60, while the next
// half degree goes up to 300.
INSTANTIATE_TEST_SUITE_P(Angles, ClampAngleTest,
                         ::testing::Values(ClampCase{"TooFarDown", 70, 60}, ClampCase{"TooFarUp", 290, 300},
                                           ClampCase{"SlightlyUpPasses", 359, 359}, ClampCase{"SlightlyDownPasses", 10, 10},
                                           ClampCase{"LimitDownPasses", 60, 60}, ClampCase{"LimitUpPasses", 300, 300},
                                           ClampCase{"StraightBackBecomesDown", 180, 60},
                                           ClampCase{"JustPastStraightBackBecomesUp", 180.5f, 300},
                                           ClampCase{"NegativeIsWrapped", -10, 350},
                                           ClampCase{"NegativeTooFarUp", -90, 300}, ClampCase{"Level", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerTest : public PlayerWorld {
 protected:
  Vec3 angles() const { return s.player->transform().localEulerAngles(); }
  // Euler angles may come back as 0 to 360, so deltaAngle turns them into a signed difference from
  // zero: 359 reads as -1.
  float pitch() const { return deltaAngle(0.0f, angles().x); }   // Negative looks up
  float yaw() const { return deltaAngle(0.0f, angles().y); }
  // Makes a trigger box centred on the given point with its full size along each axis. The tests
  // call it inside the build callback, so the box belongs to the scene from its first frame.
  GameObject* volume(const std::string& name, std::string_view tag, Vec3 at, Vec3 size) {
    GameObject* o = createObject(name);
    o->tag = std::string(tag);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>(size)->setTrigger(true);
    return o;
  }
};

// ---- Look ----

struct Drag {
  int finger;
  Vec2 from;
  Vec2 to;
};
// The expected angles are absolute, which works because the player starts with no rotation.
struct LookCase {
  const char* name;
  std::vector<Drag> drags;
  float pitch;   // Degrees after one dragged frame, negative up
  float yaw;
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class PlayerLookTest : public PlayerTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(PlayerLookTest, AFingerOnTheRightHalfTurnsTheView) {
  const LookCase& c = GetParam();
  build();
  step(3);
  // All fingers land in one frame and move together in the next, so the two-finger case has both
  // touches active at once and must pick the right one by where it is, not by its number or order.
  for (const Drag& d : c.drags) input.scriptTouchDown(d.finger, d.from);
  step();
  EXPECT_NEAR(yaw(), 0.0f, 1e-3f) << "no movement on the landing frame";
  for (const Drag& d : c.drags) input.scriptTouchMove(d.finger, d.to);
  step();
  EXPECT_NEAR(pitch(), c.pitch, 1e-3f);
  EXPECT_NEAR(yaw(), c.yaw, 1e-3f);
  // Pitch and yaw are applied to the same transform, so a wrongly combined rotation would show up
  // here as a tilt around the view axis.
  EXPECT_NEAR(deltaAngle(0.0f, angles().z), 0.0f, 1e-3f) << "no roll";
}

// On a 720-pixel-high screen 6 pixels of drag turn 1 degree.
INSTANTIATE_TEST_SUITE_P(
    Drags, PlayerLookTest,
    ::testing::Values(LookCase{"DragRightTurnsRight", {{0, {900, 400}, {906, 400}}}, 0.0f, 1.0f},
                      LookCase{"DragLeftTurnsLeft", {{0, {900, 400}, {888, 400}}}, 0.0f, -2.0f},
                      LookCase{"DragUpLooksUp", {{0, {900, 400}, {900, 406}}}, -1.0f, 0.0f},
                      LookCase{"DragDownLooksDown", {{0, {900, 400}, {900, 388}}}, 2.0f, 0.0f},
                      LookCase{"DragOnTheLeftHalfDoesNotTurn", {{0, {300, 400}, {305, 405}}}, 0.0f, 0.0f},
                      LookCase{"DragOnTheMiddleColumnDoesNotTurn", {{0, {640, 400}, {640, 405}}}, 0.0f, 0.0f},
                      LookCase{"OfTwoFingersTheRightOneTurns", {{0, {300, 400}, {310, 420}}, {1, {900, 400}, {903, 400}}},
                               0.0f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// One drag turns the view as far however many frames carry it, at any frame rate, and as far for
// the same share of any screen's height: 0.15 of the height right and 0.1 up is 18 degrees right
// and 12 up.
struct SplitDragCase {
  const char* name;
  int frames;
  float framesPerSecond;
  Vec2 screen;
};
void PrintTo(const SplitDragCase& c, std::ostream* os) { *os << c.name; }

// Three screens, three frame counts and three frame rates give 27 cases, and every one expects the
// same turn.
std::vector<SplitDragCase> splitDragCases() {
  struct Screen {
    const char* name;
    Vec2 size;
  };
  const Screen screens[] = {{"720", {1280, 720}}, {"1080", {1920, 1080}}, {"1440", {2560, 1440}}};
  std::vector<SplitDragCase> out;
  for (const Screen& screen : screens)
    for (const int frames : {1, 5, 50})
      for (const float rate : {30.0f, 60.0f, 144.0f}) {
        static std::vector<std::string> names;   // The cases' names outlive the table
        names.push_back("On" + std::string(screen.name) + "In" + std::to_string(frames) + "FramesAt" +
                        std::to_string(static_cast<int>(rate)));
        out.push_back({names.back().c_str(), frames, rate, screen.size});
      }
  return out;
}

class SplitDragTest : public PlayerTest, public ::testing::WithParamInterface<SplitDragCase> {};

TEST_P(SplitDragTest, TheTurnIsTheDragsLengthOnly) {
  const SplitDragCase& c = GetParam();
  // Set before the scene is built, so no frame of this test runs with the fixture's 1280x720
  // screen.
  input.setScreenSize(c.screen);
  build();
  step(3);
  // Starts to the right of the middle, since the left half belongs to the joystick. At 1280x720
  // the finger goes from (768, 288) to (876, 360).
  const Vec2 from{c.screen.x * 0.6f, c.screen.y * 0.4f};
  // Both parts are shares of the height, including the horizontal one. At 720 this is 108 pixels
  // right and 72 up, or 18 and 12 degrees at 6 pixels each; at 1440 it is 216 and 144 pixels for
  // the same angles.
  const Vec2 drag{c.screen.y * 0.15f, c.screen.y * 0.1f};
  input.scriptTouchDown(0, from);
  engine.step(1.0f / c.framesPerSecond);
  for (int i = 1; i <= c.frames; ++i) {
    // Each position is worked out from the start of the drag instead of being added to the last
    // one, so the final frame lands on the exact end point and rounding does not pile up over 50
    // frames.
    input.scriptTouchMove(0, from + drag * (static_cast<float>(i) / static_cast<float>(c.frames)));
    engine.step(1.0f / c.framesPerSecond);
  }
  // In the five-frame cases one lost frame would cost 3.6 degrees of yaw and 2.4 of pitch, far
  // outside this tolerance.
  EXPECT_NEAR(yaw(), 18.0f, 0.5f);
  EXPECT_NEAR(pitch(), -12.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Drags, SplitDragTest, ::testing::ValuesIn(splitDragCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, FrozenPlayDoesNotTurnTheView) {
  build();
  step(3);
  Time::setTimeScale(0.0f);   // Paused, or a pop-up open
  input.scriptTouchDown(0, {900, 400});
  step();
  // These 60 pixels would be 10 degrees in running play. They must be dropped, not saved up for
  // when time runs again.
  input.scriptTouchMove(0, {960, 400});
  step();
  EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
  Time::setTimeScale(1.0f);
  // Six pixels on from 960 gives 1 degree. If the frozen movement had been kept, the result would
  // be 11.
  input.scriptTouchMove(0, {966, 400});
  step();
  EXPECT_NEAR(yaw(), 1.0f, 1e-3f) << "the drag goes on from where the finger is";
}

TEST_F(PlayerTest, OnADesktopTheCapturedMouseLooksThroughTheSameFinger) {
  build();
  step(3);
  input.setPointerCaptured(true);
  // Gives the capture a frame of its own before any movement, like the landing frame of a finger
  // in the touch tests.
  step();
  input.scriptMouseDelta({12.0f, -6.0f});
  step();
  // The mouse uses the same scale as a finger: 12 pixels right is 2 degrees, and 6 down is 1
  // degree of downward pitch.
  EXPECT_NEAR(yaw(), 2.0f, 1e-3f);
  EXPECT_NEAR(pitch(), 1.0f, 1e-3f) << "mouse down looks down";
}

struct LimitCase {
  const char* name;
  // Pixels per frame over four frames: 100 makes 400 pixels, or 66.7 degrees, enough to pass the
  // limit of 60.
  float dyPerFrame;
  float pitch;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class PitchLimitTest : public PlayerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PitchLimitTest, DraggingFarStopsAtSixtyDegrees) {
  const LimitCase& c = GetParam();
  build();
  input.scriptTouchDown(0, {900, 360});
  step();
  for (int i = 1; i <= 4; ++i) {
    // After three frames the pitch is 50 degrees, and only the fourth runs into the limit. That
    // frame also moves one pixel sideways, so the full 1.5 degrees of yaw is reached only if
    // hitting the pitch limit leaves the yaw alone.
    input.scriptTouchMove(0, {905.0f + i, 360.0f + c.dyPerFrame * i});
    step();
  }
  EXPECT_NEAR(pitch(), c.pitch, 1e-3f);
  EXPECT_NEAR(yaw(), 1.5f, 1e-3f) << "the turn goes on at the limit (9 pixels right)";
}

INSTANTIATE_TEST_SUITE_P(Limits, PitchLimitTest,
                         ::testing::Values(LimitCase{"Up", 100.0f, -60.0f}, LimitCase{"Down", -100.0f, 60.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, TheGunsKickRaisesTheViewAndSettlesBack) {
  build();
  step(3);
  // The recoil is written straight into the look settings, so the test needs no shot and no
  // ammunition.
  s.motor->m_MouseLook.recoil = 3.0f;
  step();
  EXPECT_NEAR(pitch(), -3.0f, 1e-3f) << "up by the kick at once";
  EXPECT_EQ(s.motor->m_MouseLook.recoil, 0.0f) << "taken up by the view";
  float previous = pitch();
  // Settling takes 0.15 s, which is 7.5 frames of 0.02 s. The view is therefore still moving after
  // each of these seven frames and is home on the eighth, the single step after the loop.
  for (int i = 0; i < 7; ++i) {
    step();
    EXPECT_GT(pitch(), previous) << "settling, frame " << i;
    previous = pitch();
  }
  step();
  EXPECT_NEAR(pitch(), 0.0f, 1e-3f) << "back where it was after 0.15 s";
  s.motor->m_MouseLook.recoil = 2.0f;
  // The first frame applies the kick and the second begins to settle, so the next kick arrives
  // halfway. Were the kicks added together, the pitch would end up beyond -2.
  step(2);
  s.motor->m_MouseLook.recoil = 2.0f;   // A second shot while settling replaces the kick
  step();
  EXPECT_NEAR(pitch(), -2.0f, 1e-3f);
  step(10);
  EXPECT_NEAR(pitch(), 0.0f, 1e-3f);
}

// ---- Death and revive ----

// The game-over sequence hides the player's object; the revive shows it again. The tests show
// it themselves where they go on, so they hold whatever the game-over sequence does.
TEST_F(PlayerTest, DeathIsHandledOnceAndSparesInactiveGuns) {
  build();
  step(3);
  // Switched on by hand so that a death which reached inactive objects would be noticed.
  s.holsteredGun->IsEnabled(true);
  s.health->health = 0.0f;
  step();
  EXPECT_TRUE(s.component->IsDestroyed());
  if (s.player->activeSelf()) {
    EXPECT_FALSE(s.gun->IsEnabled());
    EXPECT_FALSE(s.motor->enabled());
  }
  EXPECT_TRUE(s.holsteredGun->IsEnabled()) << "a gun on an inactive object is left alone";
  // Health stays at zero while everything the death switches off is switched on again. If the
  // death ran a second time during the ten frames, the gun and the motor would be off at the end.
  s.player->setActive(true);
  s.gun->IsEnabled(true);
  s.motor->setEnabled(true);
  step(10);
  EXPECT_TRUE(s.gun->IsEnabled()) << "still dead, but the death is not handled again";
  EXPECT_TRUE(s.motor->enabled());
  EXPECT_TRUE(s.component->IsDestroyed());
}

TEST_F(PlayerTest, ReviveRestoresHealthTimeGunsAndMotor) {
  build();
  step(3);
  s.health->health = 0.0f;
  step();
  // Puts everything into a known off state, so the checks below do not depend on how much the
  // death itself switched off.
  s.holsteredGun->IsEnabled(false);
  s.gun->IsEnabled(false);
  s.motor->setEnabled(false);
  // The revive has to be noticed on a frame with time stopped, because it is the revive that
  // starts time again.
  Time::setTimeScale(0.0f);
  s.player->setActive(true);
  s.game->isRevived = true;
  step();
  EXPECT_EQ(s.health->health, 100.0f);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(s.gun->IsEnabled());
  EXPECT_FALSE(s.holsteredGun->IsEnabled()) << "inactive objects are skipped both ways";
  EXPECT_TRUE(s.motor->enabled());
  EXPECT_FALSE(s.component->IsDestroyed());
  // The flag is a one-time request: the player clears it once the revive is done, otherwise the
  // next death would be undone at once.
  EXPECT_FALSE(s.game->isRevived);
  s.health->health = 0.0f;
  step();
  EXPECT_TRUE(s.component->IsDestroyed()) << "a second death is handled too";
  if (s.player->activeSelf()) {
    EXPECT_FALSE(s.gun->IsEnabled());
  }
}

TEST_F(PlayerTest, TheStillMotorKeepsTheCharacterInPlaceWhileDead) {
  build();
  // The key stays down to the end of the test, so the character has both speed and input when it
  // dies.
  input.scriptKey(Key::W, true);
  step(10);
  s.health->health = 0.0f;
  step();
  // Read after the frame of the death, so any movement made within that frame does not count. From
  // here on the position must match exactly.
  const Vec3 at = s.player->transform().position();
  step(20);
  EXPECT_EQ(s.player->transform().position(), at);
}

// ---- Shop protection ----

struct ShopCase {
  const char* name;
  // Measured to the centre of a box 1 m wide, so its near face is half a metre closer: 1.5 m for a
  // distance of 2, and 5.5 m for 6.
  float shopDistance;    // Along x from the player; 0 for no shop
  bool invincible;
  bool noDamageBefore;
  bool bare;             // No floor and no capsule: the sphere finds nothing
  bool expected;
};
void PrintTo(const ShopCase& c, std::ostream* os) { *os << c.name; }

// The protection is worked out again from what a sphere around the player touches. It changes only
// when the sphere finds something and the player is not invincible; otherwise noDamage keeps its
// last value.
class ShopProtectionTest : public PlayerTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShopProtectionTest, BesideAShopEnemiesCannotHurt) {
  const ShopCase& c = GetParam();
  build({.withFloor = !c.bare, .withCapsule = !c.bare, .extra = [&](PlayerScene&) {
           if (c.shopDistance > 0.0f) volume("ShopItem", tags::kShop, {c.shopDistance, 1, 0}, {1, 1, 1});
         }});
  s.game->isInvincible = c.invincible;
  // Where the answer should change, the flag starts at the opposite value, so a check that never
  // ran would fail the case.
  s.component->noDamage = c.noDamageBefore;
  step(2);
  EXPECT_EQ(s.component->noDamage, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ShopProtectionTest,
    ::testing::Values(ShopCase{"BesideAShop", 2.0f, false, false, false, true},
                      ShopCase{"AwayFromShops", 6.0f, false, true, false, false},
                      ShopCase{"AwayWhileInvincibleKeepsTheProtection", 6.0f, true, true, false, true},
                      ShopCase{"BesideAShopWhileInvincibleIsNotTested", 2.0f, true, false, false, false},
                      ShopCase{"NothingFoundKeepsTheLastAnswer", 0.0f, false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, WalkingAwayFromAShopEndsTheProtection) {
  build({.extra = [this](PlayerScene&) { volume("ShopItem", tags::kShop, {1.5f, 1, 0}, {1, 1, 1}); }});
  step(2);
  ASSERT_TRUE(s.component->noDamage);
  // 9.5 m from the shop but still above the floor, so the sphere finds something that is not a
  // shop and the protection ends.
  s.player->transform().setPosition({-8, 1, 0});
  step();
  EXPECT_FALSE(s.component->noDamage);
}

// ---- The laboratory ----

class LabTest : public PlayerTest {
 protected:
  std::string footstepPair() const {
    return s.motor->m_FootstepSounds[0]->name() + " " + s.motor->m_FootstepSounds[1]->name();
  }
  // The laboratory box spans x from 17 to 23 and y from -1 to 3, so the player starts well outside
  // it at the origin.
  void buildWithLab() {
    build({.extra = [this](PlayerScene&) { volume("Lab", tags::kLab, {20, 1, 0}, {6, 4, 6}); }});
    step(2);
  }
  // The transform sits at the middle of the 2 m capsule, hence the 1 m added to the height of the
  // feet.
  void moveTo(Vec3 feet) { s.player->transform().setPosition(feet + Vec3{0, 1, 0}); }
};

TEST_F(LabTest, EnteringAndLeavingSwitchMusicAndFootstepsOnceEachWay) {
  buildWithLab();
  moveTo({20, 0, 0});
  step(30);
  EXPECT_TRUE(s.game->PlayerisInLab);
  EXPECT_EQ(voicesOf("BG_Lab").size(), 1u) << "once for many steps inside";
  EXPECT_EQ(footstepPair(), "lab0 lab1");
  EXPECT_EQ(s.motor->m_FootstepSounds[2]->name(), "step2") << "only the first two entries change";
  EXPECT_EQ(s.game->Source->clip->name(), "BG_Lab");

  moveTo({0, 0, 0});
  step(30);
  EXPECT_FALSE(s.game->PlayerisInLab);
  // This one voice comes from leaving. The default music is not started when the scene loads, or
  // there would be two.
  EXPECT_EQ(voicesOf("BG_Default").size(), 1u);
  EXPECT_EQ(voicesOf("BG_Lab").size(), 1u);
  EXPECT_EQ(footstepPair(), "normal0 normal1");
  EXPECT_EQ(s.game->Source->clip->name(), "BG_Default");
}

TEST_F(LabTest, LeavingWhileNotMarkedAsInsideDoesNothing) {
  buildWithLab();
  moveTo({20, 0, 0});
  step(5);
  ASSERT_TRUE(s.game->PlayerisInLab);
  // The flag in the GameManager decides whether leaving counts. With it cleared, stepping out
  // keeps the laboratory footsteps and starts no music.
  s.game->PlayerisInLab = false;
  moveTo({0, 0, 0});
  step(5);
  EXPECT_TRUE(voicesOf("BG_Default").empty());
  EXPECT_EQ(footstepPair(), "lab0 lab1");
}

// Revived where the enemies closed in while the player was down: the capsule is pushed out of
// their bodies and heads, never into the floor, and the eye stays at its height above the feet.
TEST_F(PlayerTest, ARevivedPlayerInsideACrowdKeepsStandingOnTheFloorAtEyeHeight) {
  build();
  step(30);
  auto feet = [&] { return s.player->transform().position().y - 1.0f; };
  const float standing = feet();
  ASSERT_TRUE(s.motor->IsGrounded());
  // Hidden before the crowd is placed, so nothing can push the capsule until the revive, when it
  // overlaps all three bodies at once.
  s.player->setActive(false);
  // Offsets from the player of 0.1, 0.5 and about 0.49 m. All are less than the 0.85 m that the
  // two radii add up to (0.5 and 0.35), so every body overlaps the capsule.
  const Vec3 around[] = {{0.1f, 0, 0}, {-0.4f, 0, 0.3f}, {0.2f, 0, -0.45f}};
  for (const Vec3 at : around) {
    GameObject* body = createObject("Zombie");
    body->transform().setPosition(at + Vec3{0, 0.9f, 0});
    body->addComponent<CapsuleCollider>(0.35f, 1.8f);
    GameObject* head = createObject("Head", body);
    // Puts the head's centre at 1.62 m, where it meets the rounded top of the player's capsule and
    // could press it downwards.
    head->transform().setLocalPosition({0, 0.72f, 0.05f});
    head->addComponent<SphereCollider>(0.17f);
  }
  step(100);
  s.player->setActive(true);
  s.game->isRevived = true;
  // The lowest point over all frames is kept, because a short dip into the floor could be over by
  // the last frame.
  float lowest = feet();
  for (int i = 0; i < 60; ++i) {
    step();
    lowest = std::min(lowest, feet());
  }
  EXPECT_GT(lowest, standing - 0.02f);
  EXPECT_TRUE(s.motor->IsGrounded());
  // The capsule's middle is 1 m above the feet and the camera 0.8 m above that, which makes 1.8.
  EXPECT_NEAR(s.camera->transform().position().y - feet(), 1.8f, 0.1f);
}

// ---- The eye against walls ----

// Walking into a wall at an angle, looking up, down or level (and backing into one looking up):
// the near plane of the camera never reaches the wall, on any frame, and the gun stays in view.
struct WallCase {
  const char* name;
  float yaw;     // Degrees from facing the wall straight on
  float pitch;   // Degrees, positive looks down
  Key key;       // W walks forward, S backs
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class EyeAtWallTest : public PlayerTest, public ::testing::WithParamInterface<WallCase> {
 protected:
  static constexpr float kWallFace = 3.0f;   // The wall's face toward the player, world z (or -z behind)
  // How far the camera's near-plane rectangle stays in front of the wall face (negative: inside).
  float nearPlaneClearance(float face) const {
    const Transform& eye = s.camera->transform();
    const float n = s.camera->nearClip;
    const float halfHeight = n * std::tan(s.camera->fieldOfView * 0.5f * kDeg2Rad);
    const float halfWidth = halfHeight * s.camera->aspect();
    float clearance = std::numeric_limits<float>::infinity();
    for (const float sx : {-1.0f, 1.0f})
      for (const float sy : {-1.0f, 1.0f}) {
        const Vec3 corner = eye.position() + eye.forward() * n + eye.right() * (sx * halfWidth) + eye.up() * (sy * halfHeight);
        clearance = std::min(clearance, face > 0.0f ? face - corner.z : corner.z - face);
      }
    return clearance;
  }
};

TEST_P(EyeAtWallTest, TheNearPlaneStaysOutOfTheWall) {
  const WallCase& c = GetParam();
  const bool backing = c.key == Key::S;
  const float face = backing ? -kWallFace : kWallFace;
  build({.extra = [face](PlayerScene&) {
    GameObject* wall = createObject("Wall");
    // The wall is 0.5 m thick, so its centre lies 0.25 m beyond the face: at 3.25 for a face at 3,
    // or -3.25 behind the player.
    wall->transform().setPosition({0, 2, face + (face > 0.0f ? 0.25f : -0.25f)});
    wall->addComponent<BoxCollider>(Vec3{30, 4, 0.5f});
  }});
  s.camera->nearClip = 0.03f;   // As the game's camera
  step(3);
  // The camera is a child 0.8 m above the player's middle, so pitch swings it as well. At 60
  // degrees a rigid offset would carry the eye 0.69 m forwards when looking down, or backwards
  // when looking up, which is past the 0.5 m capsule and into the wall.
  s.player->transform().setLocalEulerAngles({c.pitch, c.yaw, 0.0f});
  input.scriptKey(c.key, true);
  float worst = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 150; ++i) {   // 3 s: long enough to reach the wall and press against it
    step();
    worst = std::min(worst, nearPlaneClearance(face));
  }
  input.scriptKey(c.key, false);
  const float reached = std::fabs(s.player->transform().position().z);
  // The 0.5 m radius stops the centre about 2.5 m out. Without this check, a player who never got
  // to the wall would pass the clearance test.
  EXPECT_GT(reached, kWallFace - 0.7f) << "the capsule is at the wall";
  EXPECT_GT(worst, 0.0f) << "the near plane went into the wall";
  const Vec3 eye = s.camera->transform().position();
  const Vec3 feet = s.player->transform().position() - Vec3{0, 1, 0};
  // Height is left out, so this is the sideways distance between the eye and the capsule's axis.
  EXPECT_LT(Vec3(eye.x - feet.x, 0, eye.z - feet.z).length(), s.capsule->radius()) << "the eye stays over the capsule";
}

INSTANTIATE_TEST_SUITE_P(
    Walls, EyeAtWallTest,
    ::testing::Values(WallCase{"StraightOnLevel", 0, 0, Key::W}, WallCase{"StraightOnLookingDown", 0, 60, Key::W},
                      WallCase{"StraightOnLookingSlightlyDown", 0, 20, Key::W},
                      WallCase{"AtThirtyDegreesLookingDown", 30, 45, Key::W},
                      WallCase{"AtSixtyDegreesLookingUp", 60, -60, Key::W},
                      WallCase{"BackingInLookingUp", 0, -60, Key::S}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabTest, TheLabStateSurvivesADeathAndARevive) {
  buildWithLab();
  moveTo({20, 0, 0});
  step(5);
  s.health->health = 0.0f;
  step();
  s.player->setActive(true);
  s.game->isRevived = true;
  step(5);
  // Hiding and showing the player inside the box must count neither as leaving nor as a new entry,
  // so the music has still started only once.
  EXPECT_TRUE(s.game->PlayerisInLab);
  EXPECT_EQ(voicesOf("BG_Lab").size(), 1u);
}

TEST_F(LabTest, ShortFootstepListsAreReportedAndCopiedAsFarAsTheyGo) {
  const int before = contentErrors();
  build({.extra = [this](PlayerScene& sc) {
    volume("Lab", tags::kLab, {20, 1, 0}, {6, 4, 6});
    // The callback runs after the player has been given its full lists, so this replaces the
    // laboratory list with a single entry before build() returns and the error count is read.
    sc.component->lab_Footstep = {clip("lab0")};
  }});
  EXPECT_EQ(contentErrors(), before + 1);
  moveTo({20, 0, 0});
  step(5);
  // Only the first entry has a laboratory sound to take. The second keeps the clip it had instead
  // of becoming empty.
  EXPECT_EQ(footstepPair(), "lab0 step1");
}

// ---- Other contacts ----

TEST_F(PlayerTest, TheBridgeTriggerSwitchesItselfOffAndOthersStay) {
  // Both are filled in by the callback, which runs inside build(), so they are set once it
  // returns.
  GameObject* bridge = nullptr;
  GameObject* other = nullptr;
  build({.extra = [&](PlayerScene&) {
    bridge = volume("BridgeTrigger", tags::kBridgeTrigger, {0, 1, 3}, {4, 4, 1});
    other = volume("Other", "Untagged", {0, 1, 6}, {4, 4, 1});
  }});
  step(2);
  EXPECT_TRUE(bridge->activeSelf());
  // Moves the player straight into the first box, which spans z from 2.5 to 3.5. The second starts
  // at 5.5, so each move touches one box only.
  s.player->transform().setPosition({0, 1, 3});
  step();
  EXPECT_FALSE(bridge->activeSelf());
  s.player->transform().setPosition({0, 1, 6});
  step();
  EXPECT_TRUE(other->activeSelf());
}

struct CaseCase {
  const char* name;
  std::string_view tag;
  bool passesThrough;
};
void PrintTo(const CaseCase& c, std::ostream* os) { *os << c.name; }

class BulletCaseTest : public PlayerTest, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(BulletCaseTest, SpentCasesAreWalkedThrough) {
  const CaseCase& c = GetParam();
  Collider* box = nullptr;
  // Without the MobileManager, the vertical value set by hand below is what drives the walk.
  build({.withMobileManager = false, .extra = [&](PlayerScene&) {
           GameObject* o = createObject("Thing");
           o->tag = std::string(c.tag);
           // The box stands on the floor with its near face at z 1.75, straight in the player's
           // way.
           o->transform().setPosition({0, 0.5f, 2});
           box = o->addComponent<BoxCollider>(Vec3{2, 1, 0.5f});
         }});
  step(3);
  s.motor->vertical = 1.0f;
  // 1.5 s at the walking speed of 5 m/s is up to 7.5 m, enough to get past z 4 if nothing stops
  // the player. A solid box holds the centre near 1.25.
  step(75);
  // Passing through works by ignoring collisions between this one pair of colliders, so other
  // things still block the player.
  EXPECT_EQ(Physics::isIgnoringCollision(*s.capsule, *box), c.passesThrough);
  if (c.passesThrough) {
    EXPECT_GT(s.player->transform().position().z, 4.0f);
  } else {
    EXPECT_LT(s.player->transform().position().z, 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Things, BulletCaseTest,
                         ::testing::Values(CaseCase{"BulletCase", tags::kBulletCase, true},
                                           CaseCase{"AnythingElseStops", "Untagged", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- First frame and named operations ----

TEST_F(PlayerTest, TheArrowIsHandedOverOnTheFirstFrame) {
  build();
  // Building the scene does not hand the arrow over; that waits for the player's first frame.
  EXPECT_FALSE(s.progression->Arrow);
  step();
  EXPECT_EQ(s.progression->Arrow.get(), s.arrow);
}

TEST_F(PlayerTest, ResetTimeScaleByName) {
  build();
  Time::setTimeScale(0.0f);
  // The return value tells whether the component knows the name. The call acts at once, so no
  // frame is needed even though time is stopped.
  ASSERT_TRUE(s.component->receiveMessage("ResetTimeScale"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(s.component->receiveMessage("MobileMovement"));
}

}  // namespace
}  // namespace ob::test

// The autoplay's player view: what a player standing at the camera sees, hears and remembers.
#include <gtest/gtest.h>

#include <string>

#include "app/player_view.h"
#include "game/shared_types.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"
#include "../platform/navigation/nav_fixture.h"

namespace ob {
namespace {

constexpr Vec2 kScreen{1280.0f, 720.0f};

// A player's camera at the origin, 1.6 m up, looking north (+z), and a wall 10 m ahead on the
// west half of the view.
class PlayerViewTest : public test::EngineTest {
 protected:
  InputSystem input{kScreen};
  RenderSystem render{kScreen};
  PhysicsSystem physics;
  app::PlayerView view;

  void SetUp() override {
    engine.addSystem(&input);
    engine.addSystem(&render);
    engine.addSystem(&physics);
    GameObject* eye = createObject("Eye");
    eye->transform().setPosition({0.0f, 1.6f, 0.0f});
    eye->addComponent<Camera>();
    GameObject* wall = createObject("Wall");
    wall->transform().setPosition({-4.0f, 2.0f, 10.0f});
    wall->addComponent<BoxCollider>(Vec3{8.0f, 4.0f, 0.5f});
    frame();
  }

  GameObject* enemy(const char* name, Vec3 at) {
    GameObject* o = createObject(name);
    o->tag = std::string(game::tags::kEnemy);
    o->transform().setPosition(at);
    o->addComponent<CapsuleCollider>(0.4f, 1.8f);
    return o;
  }
  const app::SeenEnemy* find(const GameObject* o) const { return view.enemy(reinterpret_cast<std::uintptr_t>(o)); }
  void look() {
    frame();
    while (Time::frameCount() % 4 != 0) frame();   // The view looks the enemies over every fourth frame
    view.refresh();
  }
};

TEST_F(PlayerViewTest, SeesWhatIsInViewAndInSightAndHearsOnlyWhatIsNear) {
  const GameObject* ahead = enemy("Zombie", {4.0f, 0.0f, 20.0f});      // In view, the way clear
  const GameObject* walled = enemy("Zombie", {-4.0f, 0.0f, 20.0f});    // In view, behind the wall
  const GameObject* close = enemy("Zombie", {0.0f, 0.0f, -4.0f});      // Behind the player, within earshot
  const GameObject* behind = enemy("Zombie", {0.0f, 0.0f, -20.0f});    // Behind, too far to hear
  const GameObject* far = enemy("Zombie", {3.0f, 0.0f, 90.0f});        // In view, past the sight range
  look();
  ASSERT_NE(find(ahead), nullptr);
  EXPECT_TRUE(find(ahead)->seen);
  EXPECT_EQ(find(walled), nullptr) << "behind a wall";
  ASSERT_NE(find(close), nullptr);
  EXPECT_FALSE(find(close)->seen) << "heard, not seen";
  EXPECT_EQ(find(behind), nullptr);
  EXPECT_EQ(find(far), nullptr);
  EXPECT_EQ(view.enemies().size(), 2u);
}

TEST_F(PlayerViewTest, RemembersAShopItemSeenOnceAndForgetsOneGoneFromItsPlace) {
  GameObject* stall = createObject("Shop_AMMO_Item");
  stall->tag = std::string(game::tags::kShop);
  stall->transform().setPosition({3.0f, 1.0f, 12.0f});
  stall->addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f});
  GameObject* hidden = createObject("Shop_WEAPON_AKM_Item");   // Behind the wall: never seen
  hidden->tag = std::string(game::tags::kShop);
  hidden->transform().setPosition({-4.0f, 1.0f, 14.0f});
  hidden->addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f});
  for (int i = 0; i < 16; ++i) frame(), view.refresh();
  ASSERT_EQ(view.shopItems().size(), 1u);
  EXPECT_EQ(view.shopItems()[0].kind, "AMMO");

  findObject("Eye")->transform().setEulerAngles({0.0f, 180.0f, 0.0f});   // Turns its back on the stall
  for (int i = 0; i < 16; ++i) frame(), view.refresh();
  EXPECT_EQ(view.shopItems().size(), 1u) << "remembered out of sight";

  findObject("Eye")->transform().setEulerAngles({0.0f, 0.0f, 0.0f});
  stall->setActive(false);   // Sold out: looking at its place shows nothing there
  for (int i = 0; i < 16; ++i) frame(), view.refresh();
  EXPECT_TRUE(view.shopItems().empty());
}

// ---- Ways along the ground ----

// A 20 x 20 m yard with a wall across its middle (open at both ends) and, in its north-east
// corner, a walled pen with no way in: ground a path can start on but never leave.
struct WayCase {
  const char* name;
  Vec3 from;
  Vec3 to;
  bool way;           // A walk gets there
  float shortest = 0;  // How long the walk there (or as near as it gets) is, within these bounds
  float longest = 0;
};

class PlayerViewWayTest : public test::EngineTest, public ::testing::WithParamInterface<WayCase> {
 protected:
  NavigationSystem nav;
  app::PlayerView view;

  void SetUp() override {
    engine.addSystem(&nav);
    test::Soup soup;
    soup.floor(-10, -10, 10, 10);
    soup.box({{-1, 1, -3}, {6, 1, 0.25f}});                                      // The wall across
    soup.box({{5, 1, 7.25f}, {2.5f, 1, 0.25f}}).box({{5, 1, 2.75f}, {2.5f, 1, 0.25f}});   // The pen
    soup.box({{2.75f, 1, 5}, {0.25f, 1, 2.5f}}).box({{7.25f, 1, 5}, {0.25f, 1, 2.5f}});
    ASSERT_TRUE(nav.bake(soup.view(), NavBakeSettings{}));
  }
};

// The trap a step onto cut-off ground sets: the path toward it stops at the wall yet has a
// length, and from inside, the length toward anywhere is the pen's own, short and going nowhere.
TEST_P(PlayerViewWayTest, AWalkGetsThereOnlyOverGroundItCanReach) {
  const WayCase& c = GetParam();
  EXPECT_EQ(view.reaches(c.from, c.to), c.way);
  const float length = view.pathLength(c.from, c.to);
  EXPECT_GE(length, c.shortest);
  EXPECT_LE(length, c.longest);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PlayerViewWayTest,
    ::testing::Values(WayCase{"AcrossOpenGround", {-8, 0, 0}, {1, 0, 0}, true, 8.9f, 9.2f},
                      WayCase{"RoundTheWall", {0, 0, -6}, {0, 0, 0}, true, 11.6f, 15.0f},   // Round its east end
                      WayCase{"WithinThePen", {4, 0, 4}, {6, 0, 6}, true, 2.7f, 3.0f},
                      WayCase{"IntoThePen", {-8, 0, 8}, {5, 0, 5}, false, 10.0f, 13.0f},   // Up to the pen's wall
                      WayCase{"OutOfThePen", {5, 0, 5}, {-8, 0, -8}, false, 0.0f, 3.5f}),  // Never leaves the pen
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob

// The autoplay's player view: what a player standing at the camera sees, hears and remembers.
#include <gtest/gtest.h>

#include <string>

#include "app/player_view.h"
#include "game/shared_types.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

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

}  // namespace
}  // namespace ob

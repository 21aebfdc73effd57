// What a player knows, made once a frame from the main camera and the interface: the only window
// the autoplay has on the game.
//
// On screen: the labels and buttons of the interface (found by the names the interface and its
// components give them), the pop-ups, the advertisement page, whether the game stands still. In
// the world: the enemies inside the camera's view and not behind a wall (a ray from the eye), the
// ones heard close by whichever way the player faces (footsteps and groans), the shop items seen
// and remembered where they stood, and the ground arrow the game lays when the gun is dry. As a
// player's memory of the town: the ways along the streets (path lengths on the navigation mesh),
// how far a wall is along a direction, the ground under the feet, and a few landmarks (the
// bridge, the places the enemies come out of).
//
// Nothing here changes the game; the view only looks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace ob {
class Camera;
class GameObject;
}  // namespace ob

namespace ob::app {

// An enemy the player sees or hears.
struct SeenEnemy {
  std::uintptr_t id = 0;     // The same creature keeps its id while it lives
  Vec3 position;             // Its feet
  Vec3 aim;                  // Its body, where a shot lands
  float distance = 0.0f;     // From the eye
  bool dog = false;          // Fast: shot first
  bool seen = false;         // In the view and in sight; otherwise only heard
};

// A shop item the player has seen, where it stood.
struct SeenShopItem {
  std::uintptr_t id = 0;
  std::string kind;          // "AMMO", "WEAPON_MP5K", "UPGRADE_DAMAGE", ... as its sign says
  Vec3 position;
  Vec3 facing;               // The way its counter faces (flat, unit)
  float seenAt = 0.0f;       // Game time it was last seen
};

class PlayerView {
 public:
  static constexpr float kSightRange = 60.0f;     // Enemies further than this are not made out
  static constexpr float kHearingRange = 7.0f;    // Enemies this near are heard, whichever way they are
  static constexpr float kShopSightRange = 45.0f; // Shop items further than this are not read

  PlayerView();
  ~PlayerView();
  PlayerView(const PlayerView&) = delete;
  PlayerView& operator=(const PlayerView&) = delete;

  void refresh();                                    // Once a frame, before the bot thinks
  void forgetTheWorld();                             // A fresh scene: nothing seen yet in it (the shops stay remembered)

  // The screen.
  bool shown(std::string_view path) const;           // The interface object is on screen
  std::string label(std::string_view path) const;    // A label's text; empty when it is not shown
  bool buttonReady(std::string_view path) const;     // Shown and takes taps
  std::optional<Vec2> buttonMiddle(std::string_view path) const;   // Where a finger lands on it
  bool gameHeld() const;                             // Everything stands still behind a page
  Vec2 screenSize() const;

  // The eyes.
  bool hasEyes() const { return hasEyes_; }
  Vec3 eye() const { return eye_; }
  Vec3 forward() const { return forward_; }
  Vec3 right() const { return right_; }
  std::optional<Vec2> onScreen(Vec3 world) const;    // Where a point shows; none behind or off screen
  std::optional<Vec2> projected(Vec3 world) const;   // Where a point in front would show, on screen or past its edge
  const std::vector<SeenEnemy>& enemies() const { return enemies_; }
  const SeenEnemy* enemy(std::uintptr_t id) const;
  std::string describeUnseen() const;                // For the trace: why the ones heard are not seen
  const std::vector<SeenShopItem>& shopItems() const { return shopItems_; }
  const SeenShopItem* shopItem(std::uintptr_t id) const;
  std::optional<Vec3> arrowWay() const;              // The ammunition arrow's way while it shows
  bool labArrowShown() const;                        // The arrow toward the laboratory door shows

  // The town as a player remembers it.
  float pathLength(Vec3 from, Vec3 to) const;        // Along the streets, to the nearest place to `to` a walk gets to; -1 when there is no way
  bool reaches(Vec3 from, Vec3 to) const;            // A walk gets there (not only near it: ground inside a building's walls is cut off)
  bool nearestWalkable(Vec3 point, Vec3& onGround) const;
  float freeAhead(Vec3 feet, Vec3 direction, float reach) const;   // Open ground at knee height
  bool standingLow(Vec3 eye) const;                  // The ground (no enemy) nearer under the eye than it should be
  std::optional<Vec3> landmark(std::string_view anchor) const;     // A named place of the town
  std::vector<Vec3> enemyHaunts(Vec3 near) const;    // Where the enemies come out, in the part of the town near `near`

 private:
  struct Cached {
    std::string path;
    Ref<GameObject> object;
    long long retryAt = 0;
  };
  struct Tracked {
    Ref<GameObject> object;
    bool seen = false;
  };
  struct Remembered {
    Ref<GameObject> object;
    SeenShopItem item;
  };

  GameObject* object(std::string_view path) const;   // Inactive ones too
  GameObject* root(std::string_view name) const;     // A root object by name, inactive ones too
  void lookForEnemies();
  void lookForShops();
  bool inSight(Vec3 from, Vec3 to, const GameObject& target) const;
  bool inView(Vec3 world) const;

  mutable std::vector<Cached> cache_;
  Ref<Camera> camera_;
  long long cameraAt_ = 0;
  bool hasEyes_ = false;
  Vec3 eye_;
  Vec3 forward_;
  Vec3 right_;
  std::vector<Tracked> tracked_;                     // Refreshed every few frames
  std::vector<SeenEnemy> enemies_;
  std::vector<Remembered> remembered_;
  std::vector<SeenShopItem> shopItems_;
};

}  // namespace ob::app

#include "app/player_view.h"

#include <algorithm>
#include <cstring>

#include "app/shown_label.h"
#include "content/map.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "game/game_progression.h"
#include "weapons/ammo_guide.h"

namespace ob::app {
namespace {

constexpr std::string_view kItemSuffix = "_Item";   // The shop item under its anchor: "Shop_AMMO_Item"

Vec3 flatDirection(Vec3 v) {
  const Vec3 f{v.x, 0.0f, v.z};
  return f.length() > 1e-4f ? f.normalized() : Vec3{};
}

bool isPartOf(const GameObject* part, const GameObject* whole) {
  for (const GameObject* o = part; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (o == whole) return true;
  return false;
}

// The height above an enemy's origin where its body is, by the kind of creature it is: low for
// spiders and dogs, the origin itself for what flies.
float aimHeight(const GameObject& enemy) {
  const std::string& n = enemy.name;
  if (n.find("Drone") != std::string::npos) return 0.0f;
  if (n.find("Spider") != std::string::npos) return 0.4f;
  if (n.find("Dog") != std::string::npos) return 0.55f;
  if (n.find("Mutant") != std::string::npos) return 1.3f;
  return 1.1f;
}

std::uintptr_t idOf(const GameObject* o) { return reinterpret_cast<std::uintptr_t>(o); }

}  // namespace

PlayerView::PlayerView() {
  tracked_.reserve(64);
  enemies_.reserve(64);
}

PlayerView::~PlayerView() = default;

void PlayerView::forgetTheWorld() {
  tracked_.clear();
  enemies_.clear();
}

// Interface objects by path, kept once found (an object a scene load destroyed is looked up
// again, a missing one every ten frames at most), so looking costs little a frame.
GameObject* PlayerView::object(std::string_view path) const {
  Cached* entry = nullptr;
  for (Cached& c : cache_)
    if (c.path == path) entry = &c;
  if (!entry) entry = &cache_.emplace_back(Cached{std::string(path), nullptr, 0});
  if (GameObject* o = entry->object.get()) return o;
  if (Time::frameCount() < entry->retryAt) return nullptr;
  entry->retryAt = Time::frameCount() + 10;
  const std::size_t slash = path.find('/');
  GameObject* root = findObject(slash == std::string_view::npos ? path : path.substr(0, slash));
  if (slash == std::string_view::npos) return entry->object = root, root;
  Transform* found = root ? root->transform().find(std::string(path.substr(slash + 1))) : nullptr;
  GameObject* o = found ? &found->gameObject() : nullptr;
  entry->object = o;
  return o;
}

GameObject* PlayerView::root(std::string_view name) const {
  const std::string key = "/" + std::string(name);   // Keyed apart from the paths
  Cached* entry = nullptr;
  for (Cached& c : cache_)
    if (c.path == key) entry = &c;
  if (!entry) entry = &cache_.emplace_back(Cached{key, nullptr, 0});
  if (GameObject* o = entry->object.get()) return o;
  if (Time::frameCount() < entry->retryAt) return nullptr;
  entry->retryAt = Time::frameCount() + 10;
  for (GameObject* r : rootObjects())
    if (r->name == name) return entry->object = r, r;
  return nullptr;
}

bool PlayerView::shown(std::string_view path) const {
  const GameObject* o = object(path);
  return o && o->activeInHierarchy();
}

std::string PlayerView::label(std::string_view path) const {
  const Text* t = shownLabel(object(path));
  return t ? t->text : std::string();
}

bool PlayerView::buttonReady(std::string_view path) const {
  const GameObject* o = object(path);
  const Button* b = o && o->activeInHierarchy() ? o->getComponent<Button>() : nullptr;
  return b && b->interactable;
}

std::optional<Vec2> PlayerView::buttonMiddle(std::string_view path) const {
  const GameObject* o = object(path);
  const RectTransform* rt = o && o->activeInHierarchy() ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return std::nullopt;
  return rt->screenRect().center();
}

bool PlayerView::gameHeld() const { return Engine::current().gameHeld(); }

Vec2 PlayerView::screenSize() const { return Input::screenSize(); }

void PlayerView::refresh() {
  // The main camera, looked up again twice a second (it changes when the player goes down).
  Camera* c = camera_.get();
  if (!c || !c->isActiveAndEnabled() || Time::frameCount() >= cameraAt_) {
    c = Camera::main();
    camera_ = c;
    cameraAt_ = Time::frameCount() + 30;
  }
  hasEyes_ = c != nullptr;
  if (!c) {
    enemies_.clear();
    return;
  }
  eye_ = c->transform().position();
  forward_ = c->transform().forward();
  right_ = c->transform().right();
  lookForEnemies();
  if (Time::frameCount() % 15 == 0) lookForShops();
}

std::optional<Vec2> PlayerView::onScreen(Vec3 world) const {
  const Camera* c = camera_.get();
  if (!c) return std::nullopt;
  const Vec3 s = c->worldToScreenPoint(world);
  const Vec2 screen = screenSize();
  if (s.z <= 0.0f || s.x < 0.0f || s.x > screen.x || s.y < 0.0f || s.y > screen.y) return std::nullopt;
  return Vec2{s.x, s.y};
}

std::optional<Vec2> PlayerView::projected(Vec3 world) const {
  const Camera* c = camera_.get();
  if (!c) return std::nullopt;
  const Vec3 s = c->worldToScreenPoint(world);
  if (s.z <= 0.0f) return std::nullopt;
  return Vec2{s.x, s.y};
}

bool PlayerView::inView(Vec3 world) const { return onScreen(world).has_value(); }

// Nothing solid on the line from the eye to the point but the target itself.
bool PlayerView::inSight(Vec3 from, Vec3 to, const GameObject& target) const {
  const Vec3 d = to - from;
  const float length = d.length();
  if (length < 0.01f) return true;
  RaycastHit hit;
  return !Physics::raycast(from, d * (1.0f / length), hit, length + 0.3f, TriggerMode::Ignore) || !hit.object ||
         isPartOf(hit.object, &target);
}

// Every fourth frame the creatures about are looked over again: the ones in the view and in sight
// are seen, the near ones heard. The frames between follow the ones already noticed (a player
// keeps an eye on what he has seen), dropping those that left the view or went behind a wall.
void PlayerView::lookForEnemies() {
  const bool fresh = Time::frameCount() % 4 == 0;
  if (fresh) {
    tracked_.clear();
    for (GameObject* e : findAllWithTag(game::tags::kEnemy)) {
      if (!e->activeInHierarchy()) continue;
      const Vec3 aim = e->transform().position() + Vec3{0.0f, aimHeight(*e), 0.0f};
      const float d = (aim - eye_).length();
      const bool seen = d <= kSightRange && inView(aim) && inSight(eye_, aim, *e);
      if (seen || d <= kHearingRange) tracked_.push_back({e, seen});
    }
  }
  enemies_.clear();
  for (const Tracked& t : tracked_) {
    const GameObject* e = t.object.get();
    if (!e || !e->activeInHierarchy()) continue;
    SeenEnemy s;
    s.id = idOf(e);
    s.position = e->transform().position();
    s.aim = s.position + Vec3{0.0f, aimHeight(*e), 0.0f};
    s.distance = (s.aim - eye_).length();
    s.dog = e->name.find("Dog") != std::string::npos;
    s.seen = t.seen && (fresh || inView(s.aim));
    if (!s.seen && s.distance > kHearingRange) continue;
    enemies_.push_back(s);
  }
}

std::string PlayerView::describeUnseen() const {
  std::string out;
  for (const Tracked& t : tracked_) {
    const GameObject* e = t.object.get();
    if (!e || t.seen) continue;
    const Vec3 aim = e->transform().position() + Vec3{0.0f, aimHeight(*e), 0.0f};
    const Vec3 d = aim - eye_;
    RaycastHit hit;
    const bool blocked = Physics::raycast(eye_, d * (1.0f / d.length()), hit, d.length() + 0.3f, TriggerMode::Ignore);
    out += " [" + e->name + (inView(aim) ? " in view" : " off view") + (blocked && hit.object ? " hit " + hit.object->name + " at " + std::to_string(hit.distance) : " clear") + "]";
  }
  return out;
}

const SeenEnemy* PlayerView::enemy(std::uintptr_t id) const {
  for (const SeenEnemy& e : enemies_)
    if (e.id == id) return &e;
  return nullptr;
}

// Shop items in the view and in sight are read and remembered where they stand; a remembered one
// whose place is in sight with nothing there any more is forgotten.
void PlayerView::lookForShops() {
  for (GameObject* o : findAllWithTag(game::tags::kShop)) {
    const std::string& name = o->name;
    if (name.rfind(content::anchors::kShopPrefix, 0) != 0 || name.size() <= kItemSuffix.size() + content::anchors::kShopPrefix.size() ||
        name.compare(name.size() - kItemSuffix.size(), kItemSuffix.size(), kItemSuffix) != 0)
      continue;
    const Vec3 at = o->transform().position();
    auto known = std::find_if(remembered_.begin(), remembered_.end(), [&](const Remembered& r) { return r.object.get() == o; });
    const Vec3 look = at + Vec3{0.0f, 0.25f, 0.0f};
    if ((look - eye_).length() > kShopSightRange || !inView(look)) continue;
    if (!o->activeInHierarchy() || !inSight(eye_, look, *o)) continue;
    SeenShopItem item;
    item.id = idOf(o);
    item.kind = name.substr(content::anchors::kShopPrefix.size(), name.size() - content::anchors::kShopPrefix.size() - kItemSuffix.size());
    item.position = at;
    item.facing = flatDirection(o->transform().forward());
    item.seenAt = Time::time();
    if (known != remembered_.end()) known->item = item;
    else remembered_.push_back({o, item});
  }
  // Items of a scene that is gone are forgotten; so are ones a scene load replaced, and ones whose
  // place is in sight with nothing there any more (sold, or put away).
  std::erase_if(remembered_, [this](const Remembered& r) {
    const GameObject* o = r.object.get();
    if (!o) return true;
    if (o->activeInHierarchy()) return false;
    const Vec3 look = r.item.position + Vec3{0.0f, 0.25f, 0.0f};
    const Vec3 d = look - eye_;
    if (d.length() > kShopSightRange || d.length() < 0.01f || !inView(look)) return false;
    RaycastHit hit;
    return !Physics::raycast(eye_, d * (1.0f / d.length()), hit, d.length() - 0.3f, TriggerMode::Ignore);
  });
  shopItems_.clear();
  for (const Remembered& r : remembered_) shopItems_.push_back(r.item);
}

const SeenShopItem* PlayerView::shopItem(std::uintptr_t id) const {
  for (const SeenShopItem& s : shopItems_)
    if (s.id == id) return &s;
  return nullptr;
}

std::optional<Vec3> PlayerView::arrowWay() const {
  const GameObject* arrow = object(game::kAmmoArrowName);
  if (!arrow || !arrow->activeInHierarchy()) return std::nullopt;
  return flatDirection(arrow->transform().forward());
}

bool PlayerView::labArrowShown() const {
  const GameObject* arrow = root(game::kLabArrowName);
  return arrow && arrow->activeInHierarchy();
}

float PlayerView::pathLength(Vec3 from, Vec3 to) const {
  const NavigationSystem* nav = Engine::current().findSystem<NavigationSystem>();
  return nav && nav->hasMesh() ? nav->pathLength(from, to) : -1.0f;
}

bool PlayerView::reaches(Vec3 from, Vec3 to) const {
  const NavigationSystem* nav = Engine::current().findSystem<NavigationSystem>();
  std::vector<Vec3> corners;
  return nav && nav->hasMesh() && nav->findPath(from, to, corners) == NavPathStatus::Complete;
}

bool PlayerView::nearestWalkable(Vec3 point, Vec3& onGround) const {
  const NavigationSystem* nav = Engine::current().findSystem<NavigationSystem>();
  return nav && nav->hasMesh() && nav->nearestPoint(point, onGround);
}

float PlayerView::freeAhead(Vec3 feet, Vec3 direction, float reach) const {
  RaycastHit hit;
  if (Physics::raycast(feet + Vec3{0.0f, 0.5f, 0.0f}, direction, hit, reach, TriggerMode::Ignore)) return hit.distance;
  return reach;
}

bool PlayerView::standingLow(Vec3 eye) const {
  RaycastHit hit;
  return Physics::raycast(eye, Vec3{0.0f, -1.0f, 0.0f}, hit, 3.0f, TriggerMode::Ignore) && hit.object && hit.distance < 1.35f &&
         !hit.object->compareTag(game::tags::kEnemy);
}

std::optional<Vec3> PlayerView::landmark(std::string_view anchor) const {
  const GameObject* o = object(std::string(content::anchors::kAnchorsPath) + "/" + std::string(anchor));
  if (!o) return std::nullopt;
  return o->transform().position();
}

// The places the enemies come out of near the player: the streets' or the laboratory's, whichever
// holds the nearest of them.
std::vector<Vec3> PlayerView::enemyHaunts(Vec3 near) const {
  std::vector<Vec3> best;
  float bestDistance = 1e9f;
  for (std::string_view group : {content::anchors::kEnemySpawn, content::anchors::kLabSpawn}) {
    std::vector<Vec3> places;
    float nearest = 1e9f;
    for (int i = 1; i <= 9; ++i)
      if (const std::optional<Vec3> at = landmark(std::string(group) + std::to_string(i))) {
        places.push_back(*at);
        nearest = std::min(nearest, (*at - near).length());
      }
    if (!places.empty() && nearest < bestDistance) bestDistance = nearest, best = std::move(places);
  }
  return best;
}

}  // namespace ob::app

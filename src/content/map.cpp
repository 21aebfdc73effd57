#include "content/map.h"

#include <cmath>
#include <string>

#include "content/models.h"
#include "platform/core/log.h"
#include "platform/render/render.h"

namespace ob::content {
namespace {

using models::Shape;

constexpr Color kAsphalt{0.24f, 0.24f, 0.26f};
constexpr Color kPavement{0.5f, 0.49f, 0.46f};
constexpr Color kLine{0.85f, 0.82f, 0.6f};
constexpr Color kWallStone{0.52f, 0.5f, 0.46f};
constexpr Color kLabTile{0.6f, 0.64f, 0.66f};
constexpr Color kLabWall{0.86f, 0.88f, 0.9f};
constexpr Color kWater{0.16f, 0.34f, 0.48f};
constexpr Color kPlanks{0.45f, 0.33f, 0.22f};
constexpr Color kGrass{0.28f, 0.38f, 0.2f};
constexpr Color kHazard{0.85f, 0.6f, 0.1f};

constexpr float kWallVisibleHeight = 6.0f;    // The stone of the outer wall; the collider goes up to the ceiling
constexpr float kDeckHeight = 0.6f;           // The bridge deck's top

// The pointers are plain handles to scene objects and must be set before a helper runs. anchor(),
// gate() and crate() record what they make in layout as they go; volume() does not, so a new
// volume that the game must find by name also needs an entry in buildMap().
struct Builder {
  MapLayout layout;
  GameObject* root = nullptr;
  GameObject* statics = nullptr;
  GameObject* props = nullptr;
  GameObject* anchorRoot = nullptr;
  GameObject* volumeRoot = nullptr;
  GameObject* crateRoot = nullptr;

  // A solid box: one object, scaled to size, with a unit box mesh and a unit collider.
  GameObject* solid(const char* name, Vec3 centre, Vec3 size, Color color, Vec3 euler = {}, GameObject* parent = nullptr) {
    // The object carries the size as its scale, so the unit collider grows with it. Children of a
    // solid are therefore placed and sized in fractions of the box, not in metres.
    GameObject* o = models::part(parent ? parent : statics, name, Shape::Box, color, centre, size, euler);
    o->addComponent<BoxCollider>(Vec3::one());
    return o;
  }
  // A solid box nobody sees (the walls above their stone, the ceiling).
  GameObject* invisible(const char* name, Vec3 centre, Vec3 size) {
    GameObject* o = createObject(name, statics);
    o->transform().setLocalPosition(centre);
    // Here the size sits on the collider and the object keeps scale one, unlike solid(). Stone,
    // copings and railings hung under such an object can be given in metres.
    o->addComponent<BoxCollider>(size);
    return o;
  }
  // Paint on the ground: seen, never touched.
  void paint(const char* name, float x0, float z0, float x1, float z1, Color color, float lift = 0.01f) {
    // lift is the height of the slab's middle and the slab is 0.02 thick, so the default 0.01 puts
    // its top at 0.02 and a lift of 0.02 puts it at 0.03. Overlapping paint needs different lifts,
    // or the surfaces would flicker through each other. The first corner must be the smaller one,
    // since the size is x1 - x0 by z1 - z0.
    models::part(statics, name, Shape::Box, color, {(x0 + x1) * 0.5f, lift, (z0 + z1) * 0.5f}, {x1 - x0, 0.02f, z1 - z0});
  }
  // A model standing at (x, 0, z) turned by yaw, with one solid box round it.
  GameObject* placed(GameObject* model, float x, float z, float yaw, Vec3 colliderSize, float y = 0.0f) {
    model->transform().setLocalPosition({x, y, z});
    model->transform().setLocalEulerAngles({0, yaw, 0});
    // The collider is raised by half its height so that it stands on the model's origin: a 0.9 m
    // barrier box covers 0 to 0.9 m. It belongs to the model and turns with the yaw.
    model->addComponent<BoxCollider>(colliderSize, Vec3{0, colliderSize.y * 0.5f, 0});
    return model;
  }
  // A ramp whose top surface runs straight from `low` to `high` (both on its centre line), width metres wide.
  void ramp(const char* name, Vec3 low, Vec3 high, float width, Color color) {
    const float thickness = 0.4f;
    const Vec3 along = high - low;
    // The box's long z axis is aimed up the slope. The two points must differ, and must not lie
    // one straight above the other, or there would be no usable direction to turn to.
    const Quat turn = Quat::lookRotation(along.normalized(), Vec3::up());
    // The middle is pushed down by half the thickness along the ramp's own up, not the world's, so
    // the top face rather than the core passes through low and high.
    const Vec3 centre = (low + high) * 0.5f - (turn * Vec3::up()) * (thickness * 0.5f);
    // The extra 0.05 m closes the seams at both ends. For the south bridge ramp, 4 m long and 0.6
    // m high, the slope is about 4.04 m and the box about 4.09 m.
    GameObject* o = solid(name, centre, {width, thickness, along.length() + 0.05f}, color);
    o->transform().setLocalRotation(turn);
  }
  // The name is the key in layout.anchors, so a repeated name would replace the earlier entry
  // while both objects stay in the scene. Yaw is in degrees: 0 looks north, 180 south and -90
  // west.
  GameObject* anchor(const std::string& name, Vec3 position, float yaw) {
    GameObject* o = createObject(name, anchorRoot);
    o->transform().setLocalPosition(position);
    o->transform().setLocalEulerAngles({0, yaw, 0});
    layout.anchors[name] = o;
    return o;
  }
  GameObject* volume(const std::string& name, const char* tag, Vec3 centre, Vec3 size) {
    GameObject* o = createObject(name, volumeRoot);
    if (tag) o->tag = tag;
    o->transform().setLocalPosition(centre);
    // A trigger reports what enters it without blocking, so people and bullets are not stopped by
    // the volume's box.
    o->addComponent<BoxCollider>(size)->setTrigger(true);
    return o;
  }
  void gate(const std::string& name, Vec3 closed, Vec3 open, Vec3 size, Color color, Vec3 triggerCentre, Vec3 triggerSize) {
    // The door goes under the root instead of statics: the merge bakes the static meshes in place
    // and disables their renderers, so a door in there would slide while its picture stayed
    // behind. The closed and open positions are local to the root for the same reason.
    GameObject* door = solid(name.c_str(), closed, size, color, {}, root);
    door->addComponent<NotWalkable>();
    // Bars so the gate reads as a gate from either side.
    for (int i = 0; i < 5; ++i)
      models::part(door, "Bar", Shape::Box, Color{0.2f, 0.2f, 0.22f}, {-0.4f + 0.2f * static_cast<float>(i), 0.0f, -0.6f},
                   {0.03f, 0.9f, 0.5f});
    // The trigger is a separate object, not a child of the door, so it stays across the opening
    // while the door slides away.
    GameObject* trigger = volume(name + "Trigger", nullptr, triggerCentre, triggerSize);
    layout.gates.push_back({name, door, closed, open, trigger});
  }
  void crate(float x, float z, float y = 0.0f, float yaw = 0.0f) {
    // Numbers follow the count so far, giving Crate1 first. This relies on the push_back at the
    // end; without it, names would repeat.
    const std::string name = "Crate" + std::to_string(layout.crates.size() + 1);
    GameObject* c = models::crate(crateRoot, name.c_str(), 1.0f);
    c->transform().setLocalPosition({x, y, z});
    c->transform().setLocalEulerAngles({0, yaw, 0});
    c->addComponent<BoxCollider>(Vec3::one(), Vec3{0, 0.5f, 0});
    Rigidbody* body = c->addComponent<Rigidbody>();
    body->setMass(15.0f);
    body->setDrag(0.2f);
    body->setAngularDrag(0.5f);
    layout.crates.push_back(c);
  }
};

void buildGroundAndWalls(Builder& b) {
  const float h = kMapHalfSize;
  // The slab is 1 m thick with its middle at -0.5, which puts its top at y = 0. At 122 m it
  // reaches under the 1 m walls as well.
  b.solid("Ground", {0, -0.5f, 0}, {2 * h + 2, 1.0f, 2 * h + 2}, kAsphalt);
  // Half a metre more than the ceiling's underside, so the walls run into the ceiling slab (16 to
  // 17 m) and leave no gap at the top.
  const float wallHeight = kCeilingHeight + 0.5f;
  const struct {
    const char* name;
    Vec3 centre;
    Vec3 size;
  } walls[] = {
      {"WallNorth", {0, 0, h + 0.5f}, {2 * h + 2, 0, 1}},
      {"WallSouth", {0, 0, -h - 0.5f}, {2 * h + 2, 0, 1}},
      {"WallEast", {h + 0.5f, 0, 0}, {1, 0, 2 * h + 2}},
      {"WallWest", {-h - 0.5f, 0, 0}, {1, 0, 2 * h + 2}},
  };
  // The zero heights in the table are placeholders; the real height and middle are filled in here.
  // The wall's middle is at 8.25 m, so the stone's local -5.25 puts it at 3 m in the world,
  // covering 0 to 6 m.
  for (const auto& w : walls) {
    GameObject* wall = b.invisible(w.name, {w.centre.x, wallHeight * 0.5f, w.centre.z}, {w.size.x, wallHeight, w.size.z});
    models::part(wall, "Stone", Shape::Box, kWallStone, {0, kWallVisibleHeight * 0.5f - wallHeight * 0.5f, 0},
                 {w.size.x, kWallVisibleHeight, w.size.z});
    models::part(wall, "Coping", Shape::Box, Color{0.4f, 0.39f, 0.36f}, {0, kWallVisibleHeight - wallHeight * 0.5f, 0},
                 {w.size.x + 0.3f, 0.3f, w.size.z + 0.3f});
  }
  GameObject* ceiling = b.invisible("Ceiling", {0, kCeilingHeight + 0.5f, 0}, {2 * h + 2, 1.0f, 2 * h + 2});
  // Without this the slab's upper face would count as ground in the navigation bake.
  ceiling->addComponent<NotWalkable>();
}

void buildStreets(Builder& b) {
  // Pavements round the blocks and centre lines on the main streets (paint only).
  struct Block {
    const char* name;
    float x, z;
    Vec3 size;
    Color wall;
  };
  const Block blocks[] = {
      {"BuildingA", -42, -32, {16, 9, 14}, {0.55f, 0.3f, 0.25f}}, {"BuildingB", -16, -30, {12, 7, 12}, {0.7f, 0.63f, 0.5f}},
      {"BuildingC", 18, -32, {14, 10, 12}, {0.45f, 0.5f, 0.58f}}, {"BuildingD", 44, -28, {12, 6, 16}, {0.66f, 0.52f, 0.3f}},
      {"BuildingE", -40, -2, {14, 8, 12}, {0.4f, 0.52f, 0.5f}},   {"BuildingF", -12, 0, {10, 12, 10}, {0.6f, 0.58f, 0.55f}},
      {"BuildingG", 16, 2, {14, 7, 12}, {0.55f, 0.42f, 0.35f}},   {"BuildingH", 44, 4, {12, 9, 10}, {0.55f, 0.6f, 0.5f}},
  };
  for (const Block& k : blocks) {
    // The pavement is the building's footprint plus 1.5 m on every side. BuildingA, 16 x 14 m at
    // (-42, -32), gets paint from x -51.5 to -32.5 and z -40.5 to -23.5.
    b.paint("Pavement", k.x - k.size.x * 0.5f - 1.5f, k.z - k.size.z * 0.5f - 1.5f, k.x + k.size.x * 0.5f + 1.5f,
            k.z + k.size.z * 0.5f + 1.5f, kPavement);
    b.placed(models::building(b.props, k.name, k.size, k.wall), k.x, k.z, 0, k.size);
  }
  b.paint("LineSouth", -55, -47.9f, 55, -47.7f, kLine, 0.02f);
  b.paint("LineCross", -55, -16.1f, -6, -15.9f, kLine, 0.02f);
  b.paint("LineNorth", -3, 13.9f, 55, 14.1f, kLine, 0.02f);
  b.paint("LineMiddle", 1.9f, -40, 2.1f, -22, kLine, 0.02f);

  // The raised square: a platform 1 m up, steps from the south, a ramp from the east.
  b.solid("Square", {0, 0.5f, -16}, {10, 1.0f, 8}, Color{0.58f, 0.55f, 0.5f});
  for (int k = 1; k <= 4; ++k) {
    const float top = 0.25f * static_cast<float>(k);
    // Each step is a full block from the ground up, half a metre deep. Step 1 is 0.25 m high at z
    // -22 to -21.5; step 4 is 1 m high and ends at z = -20, flush with the platform's south edge.
    const float z1 = -20.0f - 0.5f * static_cast<float>(4 - k);
    b.solid("Step", {0, top * 0.5f, z1 - 0.25f}, {6, top, 0.5f}, Color{0.62f, 0.6f, 0.55f});
  }
  // The high end lies on the platform's east edge at x = 5 and at its height of 1 m, so the walk
  // up is unbroken.
  b.ramp("SquareRamp", {11.0f, 0.0f, -16.0f}, {5.0f, 1.0f, -16.0f}, 4.0f, Color{0.55f, 0.52f, 0.48f});
  GameObject* statue = models::part(b.statics, "Statue", Shape::Cylinder, Color{0.35f, 0.45f, 0.4f}, {0, 2.0f, -14.5f}, {1.2f, 2.0f, 1.2f});
  statue->addComponent<BoxCollider>(Vec3::one());

  // Cover: barriers, wrecked cars, lamps.
  const struct {
    float x, z, yaw, length;
  } barriers[] = {{-4, -36, 90, 3}, {6, -30, 0, 3}, {-28, -20, 90, 3}, {30, -2, 0, 3}, {-24, 14, 90, 4}, {20, 14, 90, 4}, {-2, -8, 30, 3}};
  // The length feeds both the model and the collider's z, so they must be changed together. A yaw
  // of 90 lays the barrier along x.
  for (const auto& r : barriers) b.placed(models::barrier(b.props, "Barrier", r.length), r.x, r.z, r.yaw, {0.6f, 0.9f, r.length});
  const struct {
    float x, z, yaw;
    Color paint;
  } cars[] = {{-28, -44, 80, {0.5f, 0.1f, 0.1f}}, {32, -40, 10, {0.15f, 0.25f, 0.5f}}, {-5, 15, 100, {0.7f, 0.7f, 0.68f}},
              {36, 16, 90, {0.2f, 0.4f, 0.2f}}};
  for (const auto& c : cars) b.placed(models::car(b.props, "Car", c.paint), c.x, c.z, c.yaw, {1.9f, 1.6f, 4.2f});
  for (const auto& l : {Vec3{28, 0, -24}, Vec3{-26, 0, -26}, Vec3{-5, 0, -44}, Vec3{32, 0, 10}})
    b.placed(models::lamp(b.props, "Lamp"), l.x, l.z, 0, {0.3f, 5.0f, 0.3f});
  for (const Vec3 p : {Vec3{-54, 0, -20}, Vec3{-20, 0, -56}, Vec3{54, 0, -10}, Vec3{24, 0, -56}, Vec3{-54, 0, 12}})
    b.placed(models::tree(b.props, "Tree", 6.0f), p.x, p.z, 0, {0.35f, 4.0f, 0.35f});

  for (const auto& d : {Vec3{-36, 0, -45.5f}, Vec3{46, 0, -14}, Vec3{-46, 0, 10}, Vec3{-8, 0, -22}})
    b.placed(models::dumpster(b.props, "Dumpster"), d.x, d.z, d.x < 0 ? 0.0f : 90.0f, {2.0f, 1.3f, 1.1f});
  b.placed(models::busShelter(b.props, "BusShelter"), -22, -56.5f, 0, {4.0f, 2.5f, 0.3f});
  for (const auto& c : {Vec3{42, 0, -46}, Vec3{-50, 0, -12}})
    b.placed(models::car(b.props, "Car", c.x < 0 ? Color{0.55f, 0.5f, 0.45f} : Color{0.25f, 0.25f, 0.28f}), c.x, c.z, c.x < 0 ? 15.0f : 70.0f,
             {1.9f, 1.6f, 4.2f});

  // Loose crates, some stacked.
  b.crate(-7, -42);
  b.crate(-7.3f, -40.8f, 0, 20);
  // Laid on the first crate, whose top is at 1 m. The 0.02 m of air keeps the two bodies from
  // starting inside each other, which would make physics push them apart.
  b.crate(-7.1f, -41.9f, 1.02f, 10);
  b.crate(8, -20);
  b.crate(9.2f, -21, 0, 35);
  b.crate(-30, -30);
  b.crate(26, -20, 0, 15);
  b.crate(27.2f, -19.4f);
  b.crate(-20, 12, 0, 40);
  b.crate(22, -8);
}

void buildShop(Builder& b) {
  // A stall on the east side of the start street; its items face the street (west).
  // The counter reaches the back wall, so nobody can squeeze in behind it where enemies cannot follow.
  b.solid("ShopCounter", {9.5f, 0.5f, -46}, {1.9f, 1.0f, 12}, Color{0.42f, 0.3f, 0.2f});
  b.solid("ShopBack", {10.6f, 1.5f, -46}, {0.3f, 3.0f, 12.4f}, Color{0.36f, 0.27f, 0.2f});
  for (int i = 0; i < 9; ++i)   // A striped awning
    models::part(b.statics, "ShopAwning", Shape::Box, i % 2 ? Color{0.9f, 0.88f, 0.82f} : Color{0.75f, 0.2f, 0.15f},
                 {9.2f, 3.1f, -52.0f + 1.5f * static_cast<float>(i)}, {3.2f, 0.06f, 1.5f}, {0, 0, -8});
  models::part(b.statics, "ShopSign", Shape::Box, Color{0.95f, 0.75f, 0.2f}, {10.4f, 3.5f, -46}, {0.1f, 0.6f, 4.0f}, {},
               Color{0.35f, 0.25f, 0.0f});
  for (const float z : {-52.0f, -40.0f})
    b.solid("ShopPost", {7.8f, 1.5f, z}, {0.15f, 3.0f, 0.15f}, Color{0.3f, 0.2f, 0.12f});
  const char* kinds[] = {"AMMO", "WEAPON_MP5K", "WEAPON_M870", "WEAPON_AKM", "UPGRADE_DAMAGE", "UPGRADE_RECOIL", "UPGRADE_RELOAD"};
  // The count must match the list above. Items stand on the counter's top at y = 1, from z -51.1
  // to -40.9, inside the counter's -52 to -40.
  for (int i = 0; i < 7; ++i)
    b.anchor(std::string(anchors::kShopPrefix) + kinds[i], {9.0f, 1.0f, -51.1f + 1.7f * static_cast<float>(i)}, -90.0f);
  // The laboratory keeps its own ammunition box.
  b.solid("LabShopCounter", {-55, 0.5f, 25}, {3.0f, 1.0f, 1.2f}, Color{0.6f, 0.62f, 0.66f});
  // The suffix keeps this entry apart from the street's Shop_AMMO, which it would otherwise
  // overwrite in the anchor map.
  b.anchor(std::string(anchors::kShopPrefix) + "AMMO_Lab", {-55, 1.0f, 25}, 180.0f);
  // So does the near bank of the river: once the bridge is won its gates stay shut, and the
  // missions after it are fought on this side.
  b.solid("BridgeShopCounter", {16, 0.5f, 23.5f}, {3.0f, 1.0f, 1.2f}, Color{0.42f, 0.3f, 0.2f});
  b.anchor(std::string(anchors::kShopPrefix) + "AMMO_Bridge", {16, 1.0f, 23.5f}, 180.0f);
}

void buildLab(Builder& b) {
  const float top = kCeilingHeight + 0.5f;
  // The wall along z = 21 from the west wall to the laboratory's east side, with the doorway at x -33..-27.
  b.invisible("LabWallSouthWest", {-46.5f, top * 0.5f, 21}, {27, top, 1});
  b.invisible("LabWallSouthEast", {-15.5f, top * 0.5f, 21}, {23, top, 1});
  b.invisible("LabWallEast", {-4, top * 0.5f, 40.75f}, {1, top, 38.5f});
  models::part(b.statics, "LabFacadeWest", Shape::Box, kLabWall, {-46.5f, 3.5f, 21}, {27, 7, 1.05f});
  models::part(b.statics, "LabFacadeEast", Shape::Box, kLabWall, {-15.5f, 3.5f, 21}, {23, 7, 1.05f});
  models::part(b.statics, "LabFacadeSide", Shape::Box, kLabWall, {-4, 3.5f, 40.75f}, {1.05f, 7, 38.5f});
  models::part(b.statics, "LabLintel", Shape::Box, kLabWall, {-30, 5.5f, 21}, {6.2f, 3, 1.05f});
  models::part(b.statics, "LabStripe", Shape::Box, Color{0.2f, 0.55f, 0.35f}, {-30, 6.2f, 20.4f}, {56, 0.4f, 0.05f});
  b.paint("LabFloor", -59.5f, 21.5f, -4.5f, 59.5f, kLabTile);
  for (int i = 0; i < 10; ++i)
    b.paint("LabFloorLine", -59.5f, 24.0f + 3.6f * static_cast<float>(i), -4.5f, 24.1f + 3.6f * static_cast<float>(i),
            Color{0.6f, 0.64f, 0.66f}, 0.02f);
  // A roof over the laboratory, seen from inside, with strips of light.
  models::part(b.statics, "LabRoof", Shape::Box, Color{0.5f, 0.52f, 0.55f}, {-31.75f, 7.15f, 40.75f}, {55.5f, 0.3f, 39.5f});
  // The strips hang just under the roof, whose underside is at 7 m: their middle at 6.98 and
  // thickness of 0.04 put their top exactly there.
  for (int i = 0; i < 5; ++i)
    models::part(b.statics, "LabLight", Shape::Box, Color{0.9f, 0.95f, 1.0f}, {-31.75f, 6.98f, 26.0f + 7.5f * static_cast<float>(i)},
                 {40, 0.04f, 0.6f}, {}, Color{0.8f, 0.85f, 0.9f});
  b.paint("LabDoorHazard", -33, 18.5f, -27, 20.5f, kHazard, 0.02f);

  for (const Vec3 p : {Vec3{-48, 0, 30}, Vec3{-48, 0, 46}, Vec3{-14, 0, 30}, Vec3{-14, 0, 46}})
    b.solid("LabPillar", {p.x, 3.5f, p.z}, {1.2f, 7, 1.2f}, Color{0.7f, 0.72f, 0.75f});
  for (const float x : {-40.0f, -34.0f, -28.0f})
    b.placed(models::labTank(b.props, "LabTank", Color{0.3f, 0.85f, 0.35f, 1.0f}), x, 52, 0, {1.8f, 3.0f, 1.8f});
  b.placed(models::labBench(b.props, "LabBench"), -22, 36, 0, {3.0f, 1.0f, 1.0f});
  b.placed(models::labBench(b.props, "LabBench"), -22, 42, 0, {3.0f, 1.0f, 1.0f});
  b.placed(models::labBench(b.props, "LabBench"), -40, 38, 90, {3.0f, 1.0f, 1.0f});
  b.solid("LabPartition", {-40, 1.5f, 44}, {8, 3, 0.4f}, Color{0.75f, 0.78f, 0.8f});
  b.crate(-50, 40);
  b.crate(-49, 41.2f, 0, 25);

  b.volume(std::string(volumes::kLab), "Lab", {-31.75f, 3, 40.75f}, {54.5f, 6, 38.5f});
  // Closed, the door covers x -33 to -27. It stands at z 19.9 to 20.3, in front of the wall's
  // south face at 20.5, so it can slide to x -39.2 without cutting into the wall. The trigger
  // reaches from z 18 to 24, on both sides.
  b.gate("LabDoor", {-30, 2, 20.1f}, {-36.2f, 2, 20.1f}, {6, 4, 0.4f}, Color{0.7f, 0.74f, 0.78f}, {-30, 2, 21}, {7, 4, 6});
}

void buildBridge(Builder& b) {
  const float top = kCeilingHeight + 0.5f;
  // The wall along z = 21 east of the laboratory, with the gate opening at x 25..31.
  GameObject* west = b.invisible("RoadWallWest", {10.75f, top * 0.5f, 21}, {28.5f, top, 1});
  GameObject* east = b.invisible("RoadWallEast", {45.5f, top * 0.5f, 21}, {29, top, 1});
  models::part(west, "Stone", Shape::Box, kWallStone, {0, 2.5f - top * 0.5f, 0}, {28.5f, 5, 1});
  models::part(east, "Stone", Shape::Box, kWallStone, {0, 2.5f - top * 0.5f, 0}, {29, 5, 1});
  b.gate("Gate_Bridge", {28, 2, 20.1f}, {34.2f, 2, 20.1f}, {6, 4, 0.4f}, Color{0.35f, 0.33f, 0.3f}, {28, 2, 21}, {7, 4, 6});

  b.paint("Grass", -3.5f, 21.5f, 59.5f, 59.5f, kGrass);
  b.paint("Road", 25, 21.5f, 31, 33.4f, kAsphalt, 0.02f);
  b.paint("FarRoad", 25, 44.6f, 31, 59.5f, kAsphalt, 0.02f);
  b.paint("River", -3.5f, 33.8f, 59.5f, 44.2f, kWater, 0.03f);

  // Parapets along both banks, open only where the bridge crosses; 2.2 m of collider, 1.2 m of stone.
  // They run from the laboratory's side wall into the outer wall's face: a gap at either end lets a
  // player squeeze into the river bed, where no enemy can follow and no ammunition is in reach.
  const struct {
    float x0, x1, z;
  } parapets[] = {{-3.5f, 24, 33.6f}, {32, kMapHalfSize, 33.6f}, {-3.5f, 24, 44.4f}, {32, kMapHalfSize, 44.4f}};
  for (const auto& p : parapets) {
    GameObject* rail = b.invisible("Parapet", {(p.x0 + p.x1) * 0.5f, 1.1f, p.z}, {p.x1 - p.x0, 2.2f, 0.4f});
    models::part(rail, "Stone", Shape::Box, kWallStone, {0, -0.5f, 0}, {p.x1 - p.x0, 1.2f, 0.45f});
    models::part(rail, "Railing", Shape::Box, Color{0.2f, 0.2f, 0.2f}, {0, 0.9f, 0}, {p.x1 - p.x0, 0.06f, 0.08f});
  }

  // The deck, 0.6 m up, with ramps at both ends and rails along its sides.
  b.solid("BridgeDeck", {28, kDeckHeight * 0.5f, 39}, {8, kDeckHeight, 12}, kPlanks);
  b.ramp("BridgeRampSouth", {28, 0, 29}, {28, kDeckHeight, 33}, 8, kPlanks);
  b.ramp("BridgeRampNorth", {28, 0, 49}, {28, kDeckHeight, 45}, 8, kPlanks);
  for (const float x : {24.2f, 31.8f}) {
    b.solid("BridgeRail", {x, kDeckHeight + 0.6f, 39}, {0.3f, 1.2f, 12}, Color{0.35f, 0.25f, 0.15f});
    for (int i = 0; i < 5; ++i)
      models::part(b.statics, "BridgePost", Shape::Box, Color{0.3f, 0.22f, 0.13f}, {x, kDeckHeight + 0.7f, 33.5f + 2.75f * static_cast<float>(i)},
                   {0.4f, 1.4f, 0.4f});
  }
  for (const Vec3 p : {Vec3{6, 0, 26}, Vec3{14, 0, 29}, Vec3{44, 0, 27}, Vec3{52, 0, 30}, Vec3{8, 0, 52}, Vec3{48, 0, 54}, Vec3{14, 0, 57}})
    b.placed(models::tree(b.props, "Tree", 5.5f), p.x, p.z, 0, {0.35f, 4.0f, 0.35f});
  b.crate(20, 52, 0, 10);
  b.crate(37, 53, 0, 30);
  b.placed(models::car(b.props, "Car", Color{0.6f, 0.55f, 0.2f}), 40, 56, 60, {1.9f, 1.6f, 4.2f});

  // Across the whole gap in the parapets at the foot of the deck: every way onto the bridge passes it.
  b.volume(std::string(volumes::kBridgeTrigger), "BridgeTrigger", {28, 2, 32.5f}, {8, 4, 3});
}

void placeAnchors(Builder& b) {
  b.anchor(std::string(anchors::kPlayerSpawn), {0, 0, -48}, 0);
  b.anchor(std::string(anchors::kPlayerSpawnLab), {-30, 0, 26}, 0);
  GameObject* lobby = b.anchor(std::string(anchors::kLobbyCamera), {48, 24, -56}, 0);
  lobby->transform().lookAt({-5, 0, 5});
  b.anchor(std::string(anchors::kCamZoomBridge), {28, 1.5f, 50}, 180);
  b.anchor(std::string(anchors::kLabDoor), {-30, 0, 21}, 0);
  b.anchor(std::string(anchors::kBridge), {28, kDeckHeight, 39}, 0);
  b.anchor(std::string(anchors::kLabArrow), {-30, 0, 14}, 0);

  // The streets' five lie ahead of the start (north of it), none level with it or behind: a new
  // player facing the way he starts sees the first waves coming (tuning.md, "Pace").
  const Vec3 street[] = {{-28, 0, -10}, {30, 0, -12}, {2, 0, 10}, {-50, 0, -16}, {52, 0, -16}};
  const Vec3 lab[] = {{-52, 0, 52}, {-34, 0, 57}, {-12, 0, 54}, {-54, 0, 34}, {-10, 0, 28}};
  const Vec3 bridge[] = {{28, 0, 52}, {24, 0, 55}, {32, 0, 55}, {20, 0, 50}, {36, 0, 50}, {28, 0, 57}};
  for (int i = 0; i < 5; ++i) {
    const Vec3 s = street[i];
    const float yaw = std::atan2(-s.x, -48.0f - s.z) * kRad2Deg;   // Facing the start
    b.layout.spawnPoints.push_back(b.anchor(std::string(anchors::kEnemySpawn) + std::to_string(i + 1), s, yaw));
    b.layout.labSpawnPoints.push_back(b.anchor(std::string(anchors::kLabSpawn) + std::to_string(i + 1), lab[i], 180));
  }
  for (int i = 0; i < 6; ++i)
    b.layout.bridgeEnemyPoints.push_back(b.anchor(std::string(anchors::kBridgeEnemy) + std::to_string(i + 1), bridge[i], 180));
}

}  // namespace

GameObject* MapLayout::anchor(std::string_view name) const {
  // The map's std::less<> lets a string_view be looked up without first making a string.
  const auto it = anchors.find(name);
  return it == anchors.end() ? nullptr : it->second.get();
}

const GateLayout* MapLayout::gate(std::string_view name) const {
  for (const GateLayout& g : gates)
    if (g.name == name) return &g;
  return nullptr;
}

MapLayout buildMap() {
  Builder b;
  b.root = createObject("Map");
  b.layout.root = b.root;
  b.statics = createObject("Statics", b.root);
  b.props = createObject("Props", b.root);
  b.anchorRoot = createObject("Anchors", b.root);
  b.volumeRoot = createObject("Volumes", b.root);
  b.crateRoot = createObject("Crates", b.root);
  buildGroundAndWalls(b);
  buildStreets(b);
  buildShop(b);
  buildLab(b);
  buildBridge(b);
  placeAnchors(b);
  // Runs after every district, because a mesh added to these parents later would miss the merge.
  mergeStaticMeshes(*b.statics);
  mergeStaticMeshes(*b.props);
  // The name must already exist under Volumes, put there by buildLab(); the result is used without
  // a check, as is the bridge's below.
  b.layout.volumes[std::string(volumes::kLab)] = &b.volumeRoot->transform().find(volumes::kLab)->gameObject();
  b.layout.volumes[std::string(volumes::kBridgeTrigger)] = &b.volumeRoot->transform().find(volumes::kBridgeTrigger)->gameObject();
  return b.layout;
}

NavGeometrySource mapNavGeometry() {
  return [](std::vector<Vec3>& vertices, std::vector<int>& indices) {
    TriangleSoup soup;
    // The search goes from the collider's own object up through its parents, so one NotWalkable on
    // a door covers whatever hangs below it.
    collectStaticGeometry(soup, [](const Collider& c) { return c.gameObject().getComponentInParent<NotWalkable>() == nullptr; });
    vertices = std::move(soup.vertices);
    indices = std::move(soup.indices);
  };
}

}  // namespace ob::content

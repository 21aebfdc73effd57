/*
 * Checks the generated enemy, gun, hands and drone models by measuring them rather than comparing
 * pictures. Most checks go through look(), which lets measure() walk a model's transform tree,
 * widening one box and adding up colours as it goes, then turns the sums into an average. The size
 * and colour tests judge models as built, while the pose test calls the pose functions on a model
 * and looks at it again. Poses change the model in place, so the order of calls within that test
 * matters.
 */
#include "content/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "support/engine_fixture.h"

namespace ob::content {
namespace {

// Starts inside out, so the first corner measured replaces both ends. If no renderer is found it
// stays inverted and size() gives -2e9 on each axis, which fails the minimum height checks.
struct Bounds {
  Vec3 lo{1e9f, 1e9f, 1e9f};
  Vec3 hi{-1e9f, -1e9f, -1e9f};
  Vec3 size() const { return hi - lo; }
};

// World-space box round every mesh part, and the parts' average colour.
void measure(GameObject& o, Bounds& b, Color& sum, int& parts) {
  if (auto* r = o.getComponent<MeshRenderer>()) {
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i pick the sign on x, y and z, so 0 to 7 covers the eight corners of
      // a unit cube. For i = 5 the corner is (0.5, -0.5, 0.5). The box therefore follows each
      // part's transform, not its actual vertices.
      const Vec3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
      const Vec3 w = o.transform().transformPoint(corner);
      b.lo = {std::min(b.lo.x, w.x), std::min(b.lo.y, w.y), std::min(b.lo.z, w.z)};
      b.hi = {std::max(b.hi.x, w.x), std::max(b.hi.y, w.y), std::max(b.hi.z, w.z)};
    }
    sum = {sum.r + r->material.color.r, sum.g + r->material.color.g, sum.b + r->material.color.b, 1};
    ++parts;
  }
  // Children add to the same box, sum and count, so a part counts once however deep it sits, and a
  // node without a renderer still passes its children on.
  for (int i = 0; i < o.transform().childCount(); ++i) measure(o.transform().child(i).gameObject(), b, sum, parts);
}

struct Look {
  Bounds bounds;
  Color colour;
  int parts = 0;
};

Look look(GameObject& o) {
  Look l;
  Color sum{0, 0, 0, 1};
  measure(o, l.bounds, sum, l.parts);
  // Guards the division: with no parts the colour keeps its default value.
  if (l.parts) l.colour = {sum.r / l.parts, sum.g / l.parts, sum.b / l.parts, 1};
  return l;
}

float colourDistance(Color a, Color b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

class ModelsTest : public test::EngineTest {};

TEST_F(ModelsTest, EnemiesAreToldApartByShapeAndColour) {
  struct Kind {
    const char* name;
    std::function<GameObject*(GameObject*)> make;
    float minHeight, maxHeight;
  };
  const Kind kinds[] = {
      {"Zombie", models::zombie, 1.6f, 2.0f},     {"Spider", models::spider, 0.6f, 1.3f}, {"ZombieNew", models::zombieNew, 1.7f, 2.1f},
      {"Mutant", models::mutant, 2.3f, 2.9f},     {"Dog", models::dog, 0.7f, 1.2f},       {"Drone", models::drone, 0.2f, 0.6f},
  };
  std::vector<Look> looks;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    GameObject* m = k.make(nullptr);
    ASSERT_NE(m, nullptr);
    const Look l = look(*m);
    EXPECT_GE(l.parts, 8);
    EXPECT_GE(l.bounds.size().y, k.minHeight);
    EXPECT_LE(l.bounds.size().y, k.maxHeight);
    // The drone hovers, so its lowest point need not be at height zero.
    if (std::string(k.name) != "Drone") {
      EXPECT_NEAR(l.bounds.lo.y, 0.0f, 0.12f) << "stands on its origin";
    }
    looks.push_back(l);
  }
  for (std::size_t i = 0; i < looks.size(); ++i)
    for (std::size_t j = i + 1; j < looks.size(); ++j) {
      const Vec3 a = looks[i].bounds.size(), b = looks[j].bounds.size();
      const bool shapeDiffers = std::abs(a.y - b.y) > 0.25f || std::abs(a.x - b.x) > 0.25f || std::abs(a.z - b.z) > 0.25f;
      const bool colourDiffers = colourDistance(looks[i].colour, looks[j].colour) > 0.08f;
      EXPECT_TRUE(shapeDiffers || colourDiffers) << kinds[i].name << " and " << kinds[j].name << " look alike";
      EXPECT_TRUE(colourDiffers) << kinds[i].name << " and " << kinds[j].name << " share a colour";
    }
}

TEST_F(ModelsTest, FourDistinctGunsWithMuzzleAndEjectionPort) {
  std::vector<float> lengths;
  for (const char* name : {"Glock", "MP5K", "M870", "AKM"}) {
    SCOPED_TRACE(name);
    GameObject* g = models::gun(nullptr, name);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->transform().find("Pivot/Muzzle"), nullptr);
    EXPECT_NE(g->transform().find("Pivot/CaseSpawn"), nullptr);
    const Look l = look(*g);
    EXPECT_GE(l.parts, 5);
    // Both sides are world positions. With the front of the box at 0.60 the muzzle must lie beyond
    // 0.57.
    EXPECT_GT(g->transform().find("Pivot/Muzzle")->position().z, l.bounds.hi.z - 0.03f) << "the muzzle is at the front";
    lengths.push_back(l.bounds.size().z);
  }
  // Indices follow the name list above: 0 Glock, 1 MP5K, 2 M870, 3 AKM.
  EXPECT_LT(lengths[0], lengths[1]);   // Pistol < SMG < rifle and shotgun
  EXPECT_LT(lengths[1], lengths[3]);
  EXPECT_LT(lengths[1], lengths[2]);
  EXPECT_EQ(models::gun(nullptr, "Pistol"), nullptr);
  EXPECT_GE(look(*models::hands(nullptr)).parts, 4);
}

TEST_F(ModelsTest, PosesMoveThePartsAndReturnToRest) {
  GameObject* z = models::zombie(nullptr);
  Transform* leg = z->transform().find("Body/Hips/LegL");
  ASSERT_NE(leg, nullptr);
  // Kept as a copy before the first pose, since posing overwrites the leg's rotation.
  const Quat rest = leg->localRotation();
  models::poseWalker(*z, 0.25f, 0.0f, 0.0f);
  EXPECT_GT(angle(leg->localRotation(), rest), 20.0f) << "a quarter stride swings the leg";
  models::poseWalker(*z, 1.0f, 0.0f, 0.0f);
  // Posing must depend on the phase alone. If each call turned the leg further from where it was,
  // the earlier quarter stride would still show here.
  EXPECT_LT(angle(leg->localRotation(), rest), 0.5f) << "a whole stride comes back";
  models::poseWalker(*z, 0.0f, 0.0f, 1.0f);
  EXPECT_LT(look(*z).bounds.size().y, 0.8f) << "the dead lie down";

  for (auto* m : {models::spider(nullptr), models::dog(nullptr)}) {
    const auto pose = m->name == "SpiderModel" ? models::poseSpider : models::poseDog;
    pose(*m, 0.3f, 0.5f, 0.0f);
    const Look moving = look(*m);
    EXPECT_TRUE(std::isfinite(moving.bounds.size().y));
    pose(*m, 0.0f, 0.0f, 1.0f);
    EXPECT_LT(look(*m).bounds.hi.y, moving.bounds.hi.y) << m->name << " falls lower when dead";
  }

  GameObject* g = models::gun(nullptr, "Glock");
  Transform* pivot = g->transform().find("Pivot");
  models::poseGun(*g, 0.0f, 0.0f);
  EXPECT_LT(pivot->localPosition().z, -0.01f) << "the shot kicks back";
  models::poseGun(*g, 1.0f, 0.0f);
  EXPECT_NEAR(pivot->localPosition().z, 0.0f, 1e-5f);
  models::poseGun(*g, 1.0f, 0.5f);
  EXPECT_GT(angle(pivot->localRotation(), Quat::identity()), 20.0f) << "mid-reload the gun tilts";

  GameObject* d = models::drone(nullptr);
  // Compares two poses 0.05 apart instead of a pose with rest, so a rotor held at a fixed tilt
  // would fail.
  models::poseDrone(*d, 0.1f);
  const Quat r0 = d->transform().find("Body/Rotor0")->localRotation();
  models::poseDrone(*d, 0.15f);
  EXPECT_GT(angle(d->transform().find("Body/Rotor0")->localRotation(), r0), 10.0f) << "rotors spin";
}

}  // namespace
}  // namespace ob::content

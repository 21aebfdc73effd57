// Templates and instances: naming, current values, internal and external references.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace ob {
namespace {

// Holds one member of each kind the cloning tests check: a plain value, references into and out of
// the copied tree, a reference to itself and references inside a vector.
class Weaponry : public Component {
 public:
  float damage = 10.0f;
  Ref<GameObject> muzzle;        // Inside the tree: re-pointed to the copy
  Ref<GameObject> target;        // Outside the tree: kept
  Ref<Weaponry> self;            // A component of the tree: re-pointed
  std::vector<Ref<GameObject>> parts;
  // -1 means awake() has not run, 0 that it ran with an empty muzzle, and 1 that the muzzle was
  // already set.
  int awakeSawMuzzle = -1;       // What awake() saw, to check references are in place by then
  void awake() override { awakeSawMuzzle = muzzle ? 1 : 0; }
};

using CloneTest = test::EngineTest;

TEST_F(CloneTest, InstanceCopiesCurrentValuesAndRepointsInternalReferences) {
  GameObject* world = createObject("Player");
  GameObject* tmpl = createTemplate("Gun");
  GameObject* muzzle = createObject("Muzzle", tmpl);
  muzzle->transform().setLocalPosition({0, 0, 0.5f});
  Weaponry* w = tmpl->addComponent<Weaponry>();
  w->muzzle = muzzle;
  w->target = world;
  w->self = w;
  // One vector mixes an inner and an outer reference, so each element has to be judged on its own.
  w->parts = {muzzle, world};
  EXPECT_EQ(findObject("Gun"), nullptr) << "templates are not part of the scene";
  EXPECT_EQ(w->awakeSawMuzzle, -1) << "templates run no hooks";

  // Differs from the default of 10, so a copy built from defaults instead of current values would
  // show up.
  w->damage = 42.0f;   // Changed at run time, as the spawner does
  // The position applies to the root. The muzzle keeps its local offset of 0.5 on z and therefore
  // lands at x = 5, z = 0.5.
  GameObject* copy = instantiate(*tmpl, Vec3{5, 0, 0}, Quat::identity());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Gun(Clone)");
  EXPECT_EQ(copy->transform().child(0).gameObject().name, "Muzzle") << "only the root is renamed";
  auto* cw = copy->getComponent<Weaponry>();
  ASSERT_NE(cw, nullptr);
  EXPECT_FLOAT_EQ(cw->damage, 42.0f);
  GameObject* copyMuzzle = &copy->transform().child(0).gameObject();
  EXPECT_EQ(cw->muzzle.get(), copyMuzzle);
  EXPECT_EQ(cw->self.get(), cw);
  EXPECT_EQ(cw->target.get(), world);
  ASSERT_EQ(cw->parts.size(), 2u);
  EXPECT_EQ(cw->parts[0].get(), copyMuzzle);
  EXPECT_EQ(cw->parts[1].get(), world);
  // awake() has already run when instantiate() returns, and it ran after the references were in
  // place.
  EXPECT_EQ(cw->awakeSawMuzzle, 1);
  EXPECT_FLOAT_EQ(copyMuzzle->transform().position().x, 5.0f);
  EXPECT_FLOAT_EQ(copyMuzzle->transform().position().z, 0.5f);
  // The template itself is untouched.
  EXPECT_EQ(w->muzzle.get(), muzzle);
  EXPECT_EQ(w->awakeSawMuzzle, -1);
}

TEST_F(CloneTest, InstanceUnderAParentAndOfALiveObject) {
  GameObject* holder = createObject("Holder");
  holder->transform().setPosition({0, 2, 0});
  GameObject* live = createObject("Effect");
  live->addComponent<Weaponry>()->damage = 3.0f;
  // The copy keeps its local position of zero under the new parent, so its world height is the
  // holder's 2.
  GameObject* a = instantiate(*live, holder);
  EXPECT_EQ(a->name, "Effect(Clone)");
  EXPECT_EQ(a->transform().parent(), &holder->transform());
  EXPECT_FLOAT_EQ(a->transform().position().y, 2.0f);
  // Copying a copy adds the suffix again; an existing one is not stripped.
  GameObject* b = instantiate(*a);
  EXPECT_EQ(b->name, "Effect(Clone)(Clone)");
  EXPECT_FLOAT_EQ(b->getComponent<Weaponry>()->damage, 3.0f);
}

TEST_F(CloneTest, InactiveTemplateGivesAnInactiveInstanceThatAwakesWhenSwitchedOn) {
  GameObject* tmpl = createTemplate("Pop");
  tmpl->setActive(false);
  tmpl->addComponent<Weaponry>();
  GameObject* copy = instantiate(*tmpl);
  EXPECT_FALSE(copy->activeSelf());
  // The copy inherits the inactive state, so awake() is held back.
  EXPECT_EQ(copy->getComponent<Weaponry>()->awakeSawMuzzle, -1);
  copy->setActive(true);
  // Switching the copy on runs awake() within the call, without a frame. The value is 0 because no
  // muzzle was ever set.
  EXPECT_EQ(copy->getComponent<Weaponry>()->awakeSawMuzzle, 0);
}

}  // namespace
}  // namespace ob

namespace ob {
namespace {

// A component whose copy constructor assigns its members instead of constructing them.
class Assigning : public Component {
 public:
  Ref<GameObject> part;
  Assigning() = default;
  // part is first constructed empty and then assigned, so re-pointing must also work through the
  // reference's copy assignment, not just its copy constructor.
  Assigning(const Assigning& o) : Component(o) { part = o.part; }
};

TEST_F(CloneTest, ReferencesAssignedInACopyConstructorAreRepointedToo) {
  GameObject* tmpl = createTemplate("Door");
  GameObject* hinge = createObject("Hinge", tmpl);
  tmpl->addComponent<Assigning>()->part = hinge;
  GameObject* copy = instantiate(*tmpl);
  // The expected target is the copy's own hinge; a plain member copy would still point at the
  // template's.
  EXPECT_EQ(copy->getComponent<Assigning>()->part.get(), &copy->transform().child(0).gameObject());
}

}  // namespace
}  // namespace ob

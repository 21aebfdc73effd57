// Scene searches by kind: findComponents and findComponent keep what they found until the scene
// changes, so after every kind of change they must still agree with a fresh walk of the scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/world_internal.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

struct Marker : Component {};
struct SpecialMarker : Marker {};
struct Other : Component {};

// Searches the scene on its way out, as a component's teardown may.
struct SearchesWhenDestroyed : Component {
  std::vector<Marker*>* seen = nullptr;
  void onDestroy() override {
    if (seen) *seen = findComponents<Marker>();
  }
};

// Every active, enabled, live Marker in creation order, found without any remembered search.
std::vector<Marker*> walkForMarkers() {
  std::vector<Marker*> out;
  for (const auto& o : World::current().objects())
    if (o && o->alive() && o->activeInHierarchy())
      for (const auto& c : o->components())
        if (auto* m = dynamic_cast<Marker*>(c.get()); m && m->alive() && m->enabled()) out.push_back(m);
  return out;
}

// The scene every case starts from: a parent with a marked child, a marked root, a template.
struct Scene {
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
  GameObject* root = nullptr;
  GameObject* templ = nullptr;
  Marker* childMarker = nullptr;
  Marker* rootMarker = nullptr;
};

struct ChangeCase {
  const char* name;
  std::function<void(Scene&)> change;
  std::size_t expected;   // Markers found after the change and the end of the frame
};

const ChangeCase kChanges[] = {
    {"NothingChanges", [](Scene&) {}, 2},
    {"ComponentAdded", [](Scene& s) { s.parent->addComponent<SpecialMarker>(); }, 3},
    {"ObjectCreatedWithMarker", [](Scene&) { createObject("New")->addComponent<Marker>(); }, 3},
    {"ComponentDisabled", [](Scene& s) { s.rootMarker->setEnabled(false); }, 1},
    {"ObjectDeactivated", [](Scene& s) { s.root->setActive(false); }, 1},
    {"ParentDeactivated", [](Scene& s) { s.parent->setActive(false); }, 1},
    {"MovedUnderInactiveParent",
     [](Scene& s) {
       s.parent->setActive(false);
       s.root->transform().setParent(&s.parent->transform());
     },
     0},
    {"ComponentDestroyed", [](Scene& s) { destroy(s.rootMarker); }, 1},
    {"ObjectDestroyed", [](Scene& s) { destroy(s.parent); }, 1},
    {"ObjectDestroyedAtOnce", [](Scene& s) { destroyImmediate(s.root); }, 1},
    {"TemplateInstantiated", [](Scene& s) { instantiate(*s.templ); }, 3},
    {"TemplateGainsMarker", [](Scene& s) { s.templ->addComponent<Marker>(); }, 2},
};

class FindComponentsTest : public test::EngineTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  Scene build() {
    Scene s;
    s.parent = createObject("Parent");
    s.child = createObject("Child", s.parent);
    s.childMarker = s.child->addComponent<Marker>();
    s.root = createObject("Root");
    s.rootMarker = s.root->addComponent<Marker>();
    s.root->addComponent<Other>();
    s.templ = createTemplate("Template");
    s.templ->addComponent<Marker>();
    return s;
  }
};

TEST_P(FindComponentsTest, AgreesWithAFreshWalkAfterTheChange) {
  Scene s = build();
  frame();
  ASSERT_EQ(findComponents<Marker>().size(), 2u);   // Remembered before the change
  const Ref<GameObject> root = s.root;   // Reads empty once the root is gone
  GetParam().change(s);
  EXPECT_EQ(findComponents<Marker>(), walkForMarkers()) << "straight after the change";
  frame();
  const std::vector<Marker*> found = findComponents<Marker>();
  EXPECT_EQ(found, walkForMarkers()) << "after the frame";
  EXPECT_EQ(found.size(), GetParam().expected);
  EXPECT_EQ(findComponent<Marker>(), found.empty() ? nullptr : found.front());
  EXPECT_EQ(findComponents<Other>().size(), root && root->activeInHierarchy() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindComponentsTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindComponentsTest, KindsAreRememberedApartAndDerivedKindsCount) {
  Scene s = build();
  SpecialMarker* special = s.root->addComponent<SpecialMarker>();
  EXPECT_EQ(findComponents<SpecialMarker>(), std::vector<SpecialMarker*>{special});
  EXPECT_EQ(findComponents<Marker>().size(), 3u) << "a special marker is a marker";
  EXPECT_EQ(findComponents<Marker>().front(), s.childMarker) << "creation order of the objects";
}

TEST_F(FindComponentsTest, ATeardownThatSearchesSeesNoDestroyedComponent) {
  Scene s = build();
  std::vector<Marker*> seen;
  s.root->addComponent<SearchesWhenDestroyed>()->seen = &seen;
  ASSERT_EQ(findComponents<Marker>().size(), 2u);
  destroyImmediate(s.root);   // Its marker goes before the searching component's onDestroy runs
  EXPECT_EQ(seen, std::vector<Marker*>{s.childMarker});
}

}  // namespace
}  // namespace ob

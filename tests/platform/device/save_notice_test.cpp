// The notice that progress is not being saved: on screen while the settings store cannot save,
// gone once it saves again, and kept across scene loads.
#include "platform/device/save_notice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

class SaveNoticeTest : public EngineTest {
 protected:
  SaveNoticeTest() {
    for (System* s : std::initializer_list<System*>{&settings, &ui, &notice}) engine.addSystem(s);
    engine.registerScene(1, [] { createObject("Scene1"); });
  }
  const Text* label() const {
    GameObject* root = findObject(SaveNotice::kRootName);
    Transform* t = root ? root->transform().find("Strip/Text") : nullptr;
    return t && t->gameObject().activeInHierarchy() ? t->gameObject().getComponent<Text>() : nullptr;
  }

  std::filesystem::path folder = std::filesystem::path(makeTempDir()) / "later";   // Not made yet
  SettingsSystem settings{folder.string()};
  UiSystem ui;
  SaveNotice notice{settings};
};

TEST_F(SaveNoticeTest, ShownWhileProgressIsNotSavedAndGoneOnceItIs) {
  Settings::setInt("Level", 3);
  frames(3);
  EXPECT_EQ(settings.store().unsavedValues(), 1);
  ASSERT_TRUE(notice.shown()) << "a data folder that is missing cannot be saved to";
  ASSERT_NE(label(), nullptr);
  EXPECT_EQ(label()->text, SaveNotice::kText);
  engine.loadScene(1);
  frames(2);
  EXPECT_TRUE(notice.shown()) << "it stays across a scene load";

  std::filesystem::create_directory(folder);
  Settings::setInt("Level", 4);
  frames(2);
  EXPECT_FALSE(notice.shown());
  EXPECT_EQ(label(), nullptr);
  EXPECT_EQ(settings.store().unsavedValues(), 0);
}

}  // namespace
}  // namespace ob::test

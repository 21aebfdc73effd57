// SettingsSystem in the frame loop and the Settings functions the game code calls: when a frame's
// writes reach the file, what happens with no SettingsSystem, and a data folder that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/settings/settings.h"
#include "settings_files.h"

namespace fs = std::filesystem;
using ob::test::FileReader;
using ob::test::storedInt;
using ob::test::storedText;
using ob::test::TempFolder;

namespace {

// Runs the system on a real file in a temporary folder, registered with the engine that the base
// fixture provides. The ob::Settings functions name no store, so SetUp must have added the system
// before a test calls them. Members of this class are destroyed before the base, so the system
// goes while the engine still exists.
class SettingsSystemTest : public ob::test::EngineTest {
 protected:
  void SetUp() override {
    settings = std::make_unique<ob::SettingsSystem>(folder.dir.string());
    // The engine gets a plain pointer and ownership stays with the unique_ptr, which lets a test
    // end the system in mid-run with reset().
    engine.addSystem(settings.get());
    // Without a working file the system would run from memory and the file checks would mislead. A
    // fatal failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(settings->store().persistent());
  }

  TempFolder folder;  // Outlives the system, which outlives nothing else
  // Initialised from folder, so it has to stay declared after it.
  const std::string path = folder.file("settings.db");
  std::unique_ptr<ob::SettingsSystem> settings;
};

// ---- When the writes reach the file ----

struct CommitPointCase {
  // Becomes part of the gtest test name, so it must be unique in the list and made of letters,
  // digits and underscores.
  const char* name;
  std::function<void(ob::Engine&)> happen;
  bool commits;
  // gtest finds this by argument-dependent lookup and prints the name instead of the raw bytes of
  // the struct.
  friend void PrintTo(const CommitPointCase& c, std::ostream* os) { *os << c.name; }
};

class CommitPointTest : public SettingsSystemTest, public testing::WithParamInterface<CommitPointCase> {};

// Both writes go in before the event, and the file is then inspected through a separate reader.
// Where the case does not commit, the rows must be missing from the file although getInt already
// gives 3.
TEST_P(CommitPointTest, WritesReachTheFileAtTheFrameEndASceneLoadAndLeavingTheForeground) {
  ob::Settings::setInt("Level", 3);
  ob::Settings::setString("Weapon", "AKM");
  GetParam().happen(engine);
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("Level"), GetParam().commits ? storedInt(3) : "absent");
  EXPECT_EQ(reader.stored("Weapon"), GetParam().commits ? storedText("AKM") : "absent");
  EXPECT_EQ(ob::Settings::getInt("Level"), 3) << "readers see the write either way";
}

// NothingYet shows that a write alone leaves the file untouched. Losing focus, entering the
// background and quitting commit without a frame being stepped, which matters because an app in
// the background can be ended before its next frame. The two events for coming back do not commit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommitPointTest,
    testing::Values(CommitPointCase{"NothingYet", [](ob::Engine&) {}, false},
                    CommitPointCase{"FrameEnd", [](ob::Engine& e) { e.step(ob::test::kFrame); }, true},
                    CommitPointCase{"SceneLoad",
                                    [](ob::Engine& e) {
                                      // The scene's function is empty, so the commit can come from
                                      // the load alone.
                                      e.registerScene(1, [] {});
                                      e.loadSceneNow(1);
                                    },
                                    true},
                    CommitPointCase{"FocusLost", [](ob::Engine& e) { e.sendAppEvent(ob::AppEvent::FocusLost); }, true},
                    CommitPointCase{"EnteringBackground",
                                    [](ob::Engine& e) { e.sendAppEvent(ob::AppEvent::EnteringBackground); }, true},
                    CommitPointCase{"Quit", [](ob::Engine& e) { e.sendAppEvent(ob::AppEvent::Quit); }, true},
                    CommitPointCase{"FocusGained", [](ob::Engine& e) { e.sendAppEvent(ob::AppEvent::FocusGained); },
                                    false},
                    CommitPointCase{"EnteredForeground",
                                    [](ob::Engine& e) { e.sendAppEvent(ob::AppEvent::EnteredForeground); }, false}),
    [](const testing::TestParamInfo<CommitPointCase>& info) { return std::string(info.param.name); });

// Writes one key in update() and looks at the file in lateUpdate(), later in the same frame.
class FrameWriter : public ob::Component {
 public:
  explicit FrameWriter(std::string path) : path_(std::move(path)) {}
  void update() override {
    // The frame count doubles as the value written, so the setting changes in each frame and there
    // is something to commit.
    ++frame;
    ob::Settings::setInt("Level", frame);
  }
  void lateUpdate() override {
    readDuringFrame = ob::Settings::getInt("Level");
    fileDuringFrame = FileReader(path_).stored("Level");
  }

  int frame = 0;
  int readDuringFrame = 0;
  std::string fileDuringFrame;

 private:
  std::string path_;
};

// Frame 1 writes 1: lateUpdate reads back 1 but finds the key absent from the file, which holds 1
// once frame() returns. Frame 2 writes 2: lateUpdate reads 2 while the file still holds the 1 of
// the frame before. The second frame shows that an existing row is also left alone until the frame
// ends.
TEST_F(SettingsSystemTest, AFramesWritesAreReadAtOnceAndReachTheFileWhenTheFrameEnds) {
  FrameWriter* writer = ob::createObject("Writer")->addComponent<FrameWriter>(path);
  frame();
  EXPECT_EQ(writer->readDuringFrame, 1);
  EXPECT_EQ(writer->fileDuringFrame, "absent");
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(1));
  frame();
  EXPECT_EQ(writer->readDuringFrame, 2);
  EXPECT_EQ(writer->fileDuringFrame, storedInt(1));
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(2));
}

TEST_F(SettingsSystemTest, OnlyFramesThatChangeAValueCommit) {
  ob::Settings::setInt("Level", 2);
  frame();
  // One reader serves the whole loop, so its data version numbers can be compared with each other.
  // The first number is taken after the frame that saved Level as 2.
  const FileReader reader(path);
  int version = reader.dataVersion();
  struct Step {
    const char* name;
    std::function<void()> write;
    bool commits;
  };
  // The steps build on each other: "the held value again" is a repeat only because Level was saved
  // as 2 before the loop, and "a new value" then moves it to 3.
  const Step steps[] = {
      {"no write", [] {}, false},
      {"another frame without a write", [] {}, false},
      {"the held value again", [] { ob::Settings::setInt("Level", 2); }, false},
      {"a new value", [] { ob::Settings::setInt("Level", 3); }, true},
      {"a new key", [] { ob::Settings::setFloat("ZombieHP", 100.0f); }, true},
      {"no write after that", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.write();
    frame();
    const int now = reader.dataVersion();
    EXPECT_EQ(now != version, step.commits);
    // The baseline moves on after each step. Otherwise the last step, which writes nothing, would
    // still see the change made by the new key.
    version = now;
  }
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
}

// FocusLost already commits the value, so EnteringBackground finds nothing new to write, yet the
// pair must still bring one sync.
TEST_F(SettingsSystemTest, GoingToTheBackgroundSyncsTheLogInTheBackground) {
  ob::Settings::setInt("Level", 5);
  const int before = settings->store().syncCount();
  engine.sendAppEvent(ob::AppEvent::FocusLost);
  engine.sendAppEvent(ob::AppEvent::EnteringBackground);
  // The condition is a lambda that can be evaluated repeatedly, because the sync may finish after
  // sendAppEvent has returned.
  EXPECT_TRUE(ob::test::eventually([&] { return settings->store().syncCount() == before + 1; }));
}

// No frame runs between the write and reset(), so the destructor itself has to commit. It must
// also unregister the system, since the engine holds a plain pointer that would otherwise dangle
// in the frame below.
TEST_F(SettingsSystemTest, DestroyingTheSystemSavesAndTakesItOutOfTheLoop) {
  ob::Settings::setInt("Guns", 2);
  settings.reset();
  EXPECT_EQ(engine.findSystem<ob::SettingsSystem>(), nullptr);
  EXPECT_EQ(FileReader(path).stored("Guns"), storedInt(2));
  frame();  // Nothing left to call
}

TEST_F(SettingsSystemTest, ValuesCarryOverToTheNextRun) {
  ob::Settings::setInt("MenuLevel", 7);
  ob::Settings::setFloat("ZombieSpeed", 1.25f);
  ob::Settings::setString("Weapon", "M870");
  frame();
  // Reset comes before the new system is made. Assigning over the old one would open the file a
  // second time while the first system was still using it.
  settings.reset();
  settings = std::make_unique<ob::SettingsSystem>(folder.dir.string());
  engine.addSystem(settings.get());
  EXPECT_EQ(ob::Settings::getInt("MenuLevel"), 7);
  EXPECT_EQ(ob::Settings::getFloat("ZombieSpeed"), 1.25f);
  EXPECT_EQ(ob::Settings::getString("Weapon"), "M870");
}

// ---- Without a working file or without a system ----

class SettingsWithoutFolderTest : public ob::test::EngineTest {};

TEST_F(SettingsWithoutFolderTest, MissingDataFolderRunsFromMemoryAndSavesOnceItExists) {
  TempFolder folder;
  const fs::path data = folder.dir / "not yet";
  const int warnings = ob::log::warningCount();
  // Declared after the temporary folder, so the system closes before the folder is removed.
  ob::SettingsSystem settings(data.string());
  engine.addSystem(&settings);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  ob::Settings::setInt("Level", 2);
  // Level is waiting to be saved during these frames, and the count below shows that they add no
  // warning to the first one.
  frames(3);
  EXPECT_EQ(ob::Settings::getInt("Level"), 2);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);

  // The folder's appearance triggers nothing by itself. The write of Guns makes the next frame
  // commit, and that commit also carries Level, held in memory since before the folder existed.
  fs::create_directory(data);
  frames(3);
  EXPECT_FALSE(fs::exists(data / "settings.db")) << "no write since: no commit yet";
  ob::Settings::setInt("Guns", 1);
  frame();
  const FileReader reader((data / "settings.db").string());
  EXPECT_EQ(reader.stored("Level"), storedInt(2)) << "written with the next frame that wrote";
  EXPECT_EQ(reader.stored("Guns"), storedInt(1));
}

// Uses no engine fixture, because part of the test needs a time with no engine at all. The inner
// scopes end the system first and then the engine.
TEST(SettingsFacadeTest, WithoutASettingsSystemReadsGiveDefaultsAndWritesAreDroppedWithOneWarning) {
  TempFolder folder;
  const std::string path = folder.file("settings.db");
  int warnings = 0;
  {
    ob::Engine engine;
    {
      ob::SettingsSystem settings(folder.dir.string());
      engine.addSystem(&settings);
      ob::Settings::setInt("Level", 4);
      EXPECT_EQ(ob::Settings::getInt("Level"), 4);
    }
    // Counted after the system is gone, so the three dropped writes below account for the single
    // new warning.
    warnings = ob::log::warningCount();
    ob::Settings::setInt("Level", 5);
    ob::Settings::setFloat("ZombieHP", 5.0f);
    ob::Settings::setString("Weapon", "AKM");
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    EXPECT_EQ(ob::Settings::getInt("Level"), 0);
    EXPECT_EQ(ob::Settings::getFloat("ZombieHP"), 0.0f);
    EXPECT_EQ(ob::Settings::getString("Weapon"), "");
  }
  // Losing the engine too does not start a new round of warnings: the count stays at one more than
  // before.
  ob::Settings::setInt("Level", 6);  // No engine at all
  EXPECT_EQ(ob::Settings::getInt("Level"), 0);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  {
    ob::Engine engine;
    ob::SettingsSystem settings(folder.dir.string());
    engine.addSystem(&settings);
    // The first system saved 4 when it was destroyed. Reading 4 here shows that neither 5 nor 6
    // was queued for a later system.
    EXPECT_EQ(ob::Settings::getInt("Level"), 4) << "dropped writes were not kept";
    EXPECT_EQ(ob::Settings::getString("Weapon"), "");
  }
  // The system that ran in the scope above re-arms the warning, so this dropped write brings the
  // total to two.
  ob::Settings::setInt("Level", 7);
  EXPECT_EQ(ob::log::warningCount(), warnings + 2) << "warned again after a system had been running";
}

}  // namespace

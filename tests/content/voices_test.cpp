/*
 * Checks the voice clips from both sides: the committed set must load in full, mono, short and
 * loud enough, while an absent or damaged folder must still give a usable result. loadVoices
 * reports the paths it could not use through the caller's list and still hands back a named clip
 * for them, so these tests tell failure by zero frames rather than by null. The damage is done to
 * a copy in a temporary folder, which leaves the committed clips as they are.
 */
#include "content/voices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/engine_fixture.h"
#include "support/no_wait.h"

namespace ob::content {
namespace {

TEST(VoicesTest, EveryLineIsCommittedSmallAndSpoken) {
  std::vector<std::string> missing;
  const Voices v = loadVoices(&missing);
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(missing.empty()) << missing.front();
  std::uintmax_t bytes = 0;
  for (const std::string_view name : kVoiceNames) {
    SCOPED_TRACE(std::string(name));
    const ClipPtr c = v.byName(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), name);
    EXPECT_EQ(c->channels(), 1);
    EXPECT_EQ(c->sampleRate(), 22050);
    EXPECT_GT(c->length(), 0.25f);
    EXPECT_LT(c->length(), 5.0f);
    float peak = 0.0f;
    for (const float s : c->samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.5f) << "spoken at a useful level";
    EXPECT_LE(peak, 1.0f);
    bytes += std::filesystem::file_size(voicesDir() + "/" + std::string(name) + ".wav");
  }
  EXPECT_LT(bytes, 2u * 1024u * 1024u) << "the voices must stay small";
  EXPECT_EQ(v.Countdown[0]->name(), "One");
  EXPECT_EQ(v.Countdown[4]->name(), "Five");
  EXPECT_EQ(v.byName("Nobody"), nullptr);
}

TEST(VoicesTest, AMissingFolderGivesSilentClipsAndNamesEveryFile) {
  // Only the parent folder is created, so the path itself does not exist.
  const std::string dir = test::makeTempDir() + "/gone";
  std::vector<std::string> missing;
  // The counter may already hold earlier warnings, so only the difference is checked.
  const int warningsBefore = log::warningCount();
  const Voices v = loadVoices(&missing, dir);
  EXPECT_EQ(log::warningCount(), warningsBefore + 1) << "one warning for the whole folder";
  EXPECT_EQ(missing.size(), kVoiceNames.size());
  EXPECT_EQ(missing.front(), dir + "/FollowInstructions.wav");
  ASSERT_NE(v.HeadShot, nullptr);
  EXPECT_EQ(v.HeadShot->frames(), 0);
  EXPECT_EQ(v.HeadShot->name(), "HeadShot");
}

// A clip that is empty, holds no audio data, or is a FIFO in place of the file is silent, named
// for the scene's content check, and read without waiting; the other lines still speak.
TEST(VoicesTest, DamagedClipsAreSilentAndNamedWithoutWaiting) {
  const std::string dir = test::makeTempDir() + "/voices";
  std::filesystem::copy(voicesDir(), dir);
  std::ofstream(dir + "/Survive.wav", std::ios::trunc).close();
  {
    // A whole header whose data chunk holds nothing.
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                      0x22, 0x56, 0, 0, 0x44, 0xac, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    std::ofstream out(dir + "/HeadShot.wav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  // The copied clip must go first, because mkfifo fails on a path that already exists.
  std::filesystem::remove(dir + "/LowAmmo.wav");
  ASSERT_EQ(::mkfifo((dir + "/LowAmmo.wav").c_str(), 0644), 0);

  std::vector<std::string> missing;
  Voices v;
  // Nothing writes to the FIFO, so a plain blocking open for reading would wait for a writer.
  EXPECT_LT(test::secondsTaken([&] { v = loadVoices(&missing, dir); }), 1.0) << "reading waited";
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{dir + "/HeadShot.wav", dir + "/LowAmmo.wav", dir + "/Survive.wav"}));
  for (const ClipPtr& silent : {v.HeadShot, v.LowAmmo, v.Survive}) {
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->frames(), 0) << silent->name();
  }
  EXPECT_GT(v.BraceYourself->frames(), 0);
}

}  // namespace
}  // namespace ob::content

/*
 * Loads the voice lines from their real folder to check format, loudness and total size, then from
 * a folder that doesn't exist to check that callers still get usable, empty clips.
 */
#include "content/voices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace ob::content {
namespace {

TEST(VoicesTest, EveryLineIsCommittedSmallAndSpoken) {
  std::vector<std::string> missing;
  const Voices v = loadVoices(&missing);
  // The message is evaluated only on failure, when the list has a front.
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
    // The peak is the largest sample by size, whatever its sign; 1.0 is full scale.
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
  const std::string dir = test::makeTempDir() + "/gone";
  std::vector<std::string> missing;
  // The counter is a running total, so the test compares the difference.
  const int warningsBefore = log::warningCount();
  const Voices v = loadVoices(&missing, dir);
  EXPECT_EQ(log::warningCount(), warningsBefore + 1) << "one warning for the whole folder";
  EXPECT_EQ(missing.size(), kVoiceNames.size());
  EXPECT_EQ(missing.front(), dir + "/FollowInstructions.wav");
  // Absent files still give a named clip with no frames, not null.
  ASSERT_NE(v.HeadShot, nullptr);
  EXPECT_EQ(v.HeadShot->frames(), 0);
  EXPECT_EQ(v.HeadShot->name(), "HeadShot");
}

}  // namespace
}  // namespace ob::content

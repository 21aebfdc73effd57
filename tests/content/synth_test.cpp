/*
 * Checks the clip set that makeSounds synthesises, first on its own terms (loudness, length,
 * channels, repeatability, loops that join) and then after a trip through files. The fixture keeps
 * one made set that the tests share, and levels() reduces a clip to the few numbers the loudness
 * checks need. The file tests pass that set and a loaded one to expectSameSet, which compares clip
 * by clip. Where loading should succeed or fall back quietly matters, the warning count is read
 * before and after.
 */
#include "content/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/data_root.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace ob::content {
namespace {

struct Levels {
  float peak = 0.0f;
  float rms = 0.0f;
  bool finite = true;
};

// The sum of squares is kept in double, since a long clip adds up hundreds of thousands of small
// terms. A NaN loses the comparison inside std::max and so leaves the peak as it was, which is why
// finiteness has its own flag. Samples 0.6 and -0.8 give a peak of 0.8 and an rms of sqrt(1.0 /
// 2), about 0.707; an empty clip gives 0 for both.
Levels levels(const AudioClip& c) {
  Levels l;
  double sum = 0.0;
  for (const float v : c.samples()) {
    if (!std::isfinite(v)) l.finite = false;
    l.peak = std::max(l.peak, std::abs(v));
    sum += static_cast<double>(v) * v;
  }
  l.rms = c.samples().empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(c.samples().size())));
  return l;
}

class SynthTest : public ::testing::Test {
 protected:
  static const Sounds& sounds() {
    // Made on the first call and kept for the rest of the process, so the tests in this program
    // don't synthesise the set again.
    static const Sounds s = makeSounds();
    return s;
  }
};

TEST_F(SynthTest, EveryClipIsAudibleMonoAndUnclipped) {
  std::set<std::string> names;
  const std::vector<ClipPtr> all = sounds().all();
  EXPECT_GE(all.size(), 40u);
  for (const ClipPtr& c : all) {
    // Fatal, because the next lines dereference the clip.
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(c->name());
    EXPECT_TRUE(names.insert(c->name()).second) << "two clips share a name";
    EXPECT_EQ(c->channels(), 1);
    EXPECT_GE(c->length(), 0.05f);
    EXPECT_LE(c->length(), 25.0f);
    const Levels l = levels(*c);
    EXPECT_TRUE(l.finite);
    EXPECT_LE(l.peak, kPeak + 1e-5f);
    EXPECT_GE(l.peak, 0.3f) << "too quiet to hear";
    EXPECT_GE(l.rms, 0.01f) << "mostly silence";
  }
}

// A second synthesis in the same process must match bit for bit, so noise in a clip has to come
// from a generator that restarts the same way.
TEST_F(SynthTest, SameSamplesEveryTime) {
  const Sounds again = makeSounds();
  const std::vector<ClipPtr> a = sounds().all();
  const std::vector<ClipPtr> b = again.all();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->samples(), b[i]->samples()) << a[i]->name();
}

TEST_F(SynthTest, EachGunSoundsItsOwn) {
  const ClipPtr shots[] = {sounds().GlockShot, sounds().MP5KShot, sounds().M870Shot, sounds().AKMShot};
  for (const ClipPtr& s : shots) EXPECT_GE(levels(*s).peak, kPeak - 1e-3f) << s->name() << " is a gunshot: full scale";
  // With the two lines below, this fixes the order of length: M870, AKM, Glock, MP5K, from longest
  // to shortest.
  EXPECT_GT(sounds().M870Shot->length(), sounds().AKMShot->length());
  EXPECT_GT(sounds().AKMShot->length(), sounds().GlockShot->length());
  EXPECT_GT(sounds().GlockShot->length(), sounds().MP5KShot->length()) << "the fast gun's shot must be short";
  EXPECT_LE(sounds().MP5KShot->length(), 0.25f);
  EXPECT_EQ(gunShot("AKM")->samples(), sounds().AKMShot->samples());
  EXPECT_EQ(gunShot("Pistol"), nullptr);
}

TEST_F(SynthTest, LoopsJoinWithoutAClick) {
  for (const ClipPtr& loop : {sounds().MusicOutside, sounds().MusicLab, sounds().DroneHum}) {
    SCOPED_TRACE(loop->name());
    const std::vector<float>& s = loop->samples();
    ASSERT_GT(s.size(), 1000u);
    float largestStep = 0.0f;
    // The clip's own steepest step is the yardstick for the wrap from last sample to first: with a
    // largest step of 0.08 inside, ending on 0.05 and starting on 0.02 passes, but starting on
    // 0.20 fails.
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << "the join jumps more than any step inside the loop";
    EXPECT_GE(loop->length(), 2.0f);
  }
  EXPECT_GE(sounds().MusicOutside->length(), 15.0f);
  EXPECT_GE(sounds().MusicLab->length(), 15.0f);
}

// The build renders the set into files (tools/outbreak_data) and the game reads them: the clips it
// reads are the clips it would have made, sample for sample, whether written here or by the build.
void expectSameSet(const Sounds& made, const Sounds& read) {
  const std::vector<ClipPtr> a = made.all();
  const std::vector<ClipPtr> b = read.all();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // An ASSERT here leaves this helper, not the test that called it.
    ASSERT_TRUE(a[i] && b[i]);
    SCOPED_TRACE(a[i]->name());
    EXPECT_EQ(b[i]->name(), a[i]->name());
    EXPECT_EQ(b[i]->sampleRate(), a[i]->sampleRate());
    EXPECT_EQ(b[i]->channels(), a[i]->channels());
    EXPECT_TRUE(b[i]->samples() == a[i]->samples()) << "the samples differ";
  }
}

TEST_F(SynthTest, WrittenSetReadsBackAsMade) {
  const std::string folder = test::makeTempDir() + "/sounds";
  std::string error;
  ASSERT_TRUE(writeSounds(sounds(), folder, error)) << error;
  const int warningsBefore = log::warningCount();
  expectSameSet(sounds(), loadSounds(folder));
  // A spoiled file is replaced by the set made in code, which would compare equal too; the
  // unchanged warning count is what shows that the files themselves were read.
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

TEST_F(SynthTest, TheBuildsRenderedSetIsTheSetTheGameMakes) {
  const std::string folder = builtDataPath("sounds");
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " is made by the build (outbreak_built_data)";
  expectSameSet(sounds(), loadSounds(folder));
}

TEST_F(SynthTest, AMissingOrDamagedFileGivesTheSetMadeInCode) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& file);
  };
  const Case cases[] = {
      {"Missing", [](const std::string& file) { std::filesystem::remove(file); }},
      {"Damaged", [](const std::string& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << "RIFF junk"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = test::makeTempDir() + "/sounds";
    std::string error;
    ASSERT_TRUE(writeSounds(sounds(), folder, error)) << error;
    // One bad file among good ones is enough to test the fallback, and the whole set must still
    // match.
    c.spoil(folder + "/MusicLab.wav");
    const int warningsBefore = log::warningCount();
    expectSameSet(sounds(), loadSounds(folder));
    EXPECT_GE(log::warningCount() - warningsBefore, 1);
  }
}

}  // namespace
}  // namespace ob::content

/*
 * Checks the synthesised sounds from their raw samples, without playing them. The clips are made
 * once and shared by the tests through sounds(), and levels() reduces a clip to its peak, its
 * loudness and whether its numbers are finite. The tests then cover general limits, repeatability,
 * the differences between guns, and the joins of loops.
 */
#include "content/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace ob::content {
namespace {

struct Levels {
  float peak = 0.0f;
  float rms = 0.0f;
  bool finite = true;
};

Levels levels(const AudioClip& c) {
  Levels l;
  double sum = 0.0;
  for (const float v : c.samples()) {
    // Tracked apart from the peak because std::max(l.peak, NaN) keeps the old peak, so a NaN would
    // not show there.
    if (!std::isfinite(v)) l.finite = false;
    l.peak = std::max(l.peak, std::abs(v));
    sum += static_cast<double>(v) * v;
  }
  // The mean is taken in double, as long clips add up many small squares. An empty clip gives 0
  // instead of dividing by zero.
  l.rms = c.samples().empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(c.samples().size())));
  return l;
}

class SynthTest : public ::testing::Test {
 protected:
  static const Sounds& sounds() {
    static const Sounds s = makeSounds();
    return s;
  }
};

TEST_F(SynthTest, EveryClipIsAudibleMonoAndUnclipped) {
  std::set<std::string> names;
  const std::vector<ClipPtr> all = sounds().all();
  EXPECT_GE(all.size(), 40u);
  for (const ClipPtr& c : all) {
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

TEST_F(SynthTest, SameSamplesEveryTime) {
  // A second full synthesis compared sample for sample with the shared one, so any unseeded
  // randomness or state carried between calls would fail.
  const Sounds again = makeSounds();
  const std::vector<ClipPtr> a = sounds().all();
  const std::vector<ClipPtr> b = again.all();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->samples(), b[i]->samples()) << a[i]->name();
}

TEST_F(SynthTest, EachGunSoundsItsOwn) {
  const ClipPtr shots[] = {sounds().GlockShot, sounds().MP5KShot, sounds().M870Shot, sounds().AKMShot};
  for (const ClipPtr& s : shots) EXPECT_GE(levels(*s).peak, kPeak - 1e-3f) << s->name() << " is a gunshot: full scale";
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
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // Playback goes from the last sample straight to the first, so that jump is held to the same
    // limit as the inside. If the largest inner step is 0.05, ends at 0.01 and 0.04 pass, while
    // 0.01 and 0.10 fail.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << "the join jumps more than any step inside the loop";
    EXPECT_GE(loop->length(), 2.0f);
  }
  EXPECT_GE(sounds().MusicOutside->length(), 15.0f);
  EXPECT_GE(sounds().MusicLab->length(), 15.0f);
}

}  // namespace
}  // namespace ob::content

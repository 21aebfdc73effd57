// Fire-and-forget sound: one source per call, removed after the clip's length in scaled time,
// nothing at all with "Sound" off; the same for both sound components.
#include <gtest/gtest.h>

#include <set>

#include "game/sound_manager.h"
#include "game_fixture.h"

namespace ob::test {
namespace {

// Plays clips through the global cue component and through a plain SoundManager on another object,
// then compares the sources on each object with what the audio backend recorded. SetUp builds both
// and runs a frame before a test body starts. Play adds its source at once, while the recording is
// read after a further frame.
enum class Player { Global, Local };
struct LifeCase {
  const char* name;
  Player player;
  float timeScale;
  float realSecondsKept;   // Negative: kept while frozen
};
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class SoundTest : public GameTest {
 protected:
  SoundManager* local = nullptr;

  void SetUp() override {
    build([&] {
      makeSounds();
      // A separate object keeps its sources out of the global component's count.
      local = createObject("Gun")->addComponent<SoundManager>();
    });
    frame();
  }
  GameObject& ownerOf(Player p) const { return p == Player::Global ? sounds->gameObject() : local->gameObject(); }
  void play(Player p, const ClipPtr& c) {
    if (p == Player::Global) sounds->Play(c);
    else local->Play(c);
  }
};

class SoundLifeTest : public SoundTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(SoundLifeTest, SourceLivesForTheClipInScaledTime) {
  const LifeCase& c = GetParam();
  Time::setTimeScale(c.timeScale);
  play(c.player, clip("Cue", 1.0f));
  EXPECT_EQ(sourcesOn(ownerOf(c.player)), 1);
  frame();
  EXPECT_EQ(played("Cue"), 1);
  // Real seconds are clip length over time scale: 1.0 / 0.5 = 2.0. That source must survive to
  // about 1.9 s and be gone by about 2.1 s; a frozen row is watched for ten seconds.
  const float kept = c.realSecondsKept < 0.0f ? 10.0f : c.realSecondsKept;
  advance(kept - 0.1f);
  EXPECT_EQ(sourcesOn(ownerOf(c.player)), 1);
  advance(0.2f);
  EXPECT_EQ(sourcesOn(ownerOf(c.player)), c.realSecondsKept < 0.0f ? 1 : 0);
  if (c.realSecondsKept < 0.0f) {
    Time::setTimeScale(1.0f);   // Removed once time runs again
    // Frozen time used up none of the clip, so its whole second is still to run.
    advance(1.1f);
    EXPECT_EQ(sourcesOn(ownerOf(c.player)), 0);
  }
}

const LifeCase kLifeCases[] = {
    {"GlobalNormalTime", Player::Global, 1.0f, 1.0f}, {"GlobalHalfTime", Player::Global, 0.5f, 2.0f},
    {"GlobalFrozen", Player::Global, 0.0f, -1.0f},    {"LocalNormalTime", Player::Local, 1.0f, 1.0f},
    {"LocalHalfTime", Player::Local, 0.5f, 2.0f},     {"LocalFrozen", Player::Local, 0.0f, -1.0f},
};
INSTANTIATE_TEST_SUITE_P(Cases, SoundLifeTest, ::testing::ValuesIn(kLifeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, TwoCallsInOneFramePlayTwice) {
  for (const Player p : {Player::Global, Player::Local}) {
    play(p, clip("Twice"));
    play(p, clip("Twice"));
    EXPECT_EQ(sourcesOn(ownerOf(p)), 2);
  }
  frame();
  // Two calls on each of two components; one frame plays the four together.
  EXPECT_EQ(played("Twice"), 4);
}

TEST_F(SoundTest, WithSoundOffNothingIsCreated) {
  // Changed after both components exist, so a value read just once at their start would not pass.
  setInt(saved::kSound, saved::kSwitchOff);
  sounds->Play(sounds->Door);
  local->Play(clip("Shot"));
  sounds->PlayerHit();
  frame();
  EXPECT_EQ(sourcesOn(sounds->gameObject()), 0);
  EXPECT_EQ(sourcesOn(local->gameObject()), 0);
  EXPECT_TRUE(audio.record().empty());
}

TEST_F(SoundTest, PlayerHitPicksEveryEntryAndNoOther) {
  std::set<std::string> picked;
  // With three equally likely, independent picks, 60 draws miss an entry with a chance of about 3
  // x (2/3)^60, below one in a billion.
  for (int i = 0; i < 60; ++i) {
    sounds->PlayerHit();
    frame();
  }
  for (const VoiceRecord& r : audio.record()) picked.insert(r.clip);
  EXPECT_EQ(picked, (std::set<std::string>{"Hit0", "Hit1", "Hit2"}));
}

TEST_F(SoundTest, GetFindsTheCueTableByObjectName) {
  EXPECT_EQ(GlobalSoundManager::Get(), sounds);
  EXPECT_EQ(GlobalSoundManager::Instance.get(), sounds);
}

}  // namespace
}  // namespace ob::test

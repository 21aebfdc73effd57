// The headless mixer's record: one-shots, sources removed after their clip, music that loops,
// restarts and stops, pitch, and what happens to voices when their source goes away.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

// Plays clips on the headless backend and checks what its record says about each voice: source,
// start, end, volume and loop. A test starts sounds, moves time on with frame() or advance(), and
// then looks up the entries by clip name with recordsOf(). Voice times are compared with
// Time::unscaledTime(), and the tolerance is far finer than a frame, so a clip that ends between
// two frames must be recorded at its true end.
constexpr double kTimeTolerance = 1e-6;   // Seconds

TEST_F(AudioTest, TwoCuesInOneFramePlayTogetherOnTwoSources) {
  auto* player = createObject("GlobalSoundManager")->addComponent<FireAndForget>();
  frame();
  const ClipPtr door = flatClip("Door", 0.5f);
  const ClipPtr tip = flatClip("GameplayTip", 0.25f);
  player->Play(door);
  player->Play(tip);
  // Play() gives each cue a source of its own; on a shared one the second cue would end the first.
  EXPECT_EQ(player->gameObject().getComponents<AudioSource>().size(), 2u);
  const auto d = recordsOf("Door");
  const auto t = recordsOf("GameplayTip");
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(d[0].source, "GlobalSoundManager");
  // Exact equality holds because both cues start within the same frame and so read the same clock
  // value.
  EXPECT_DOUBLE_EQ(d[0].startTime, t[0].startTime);
  EXPECT_TRUE(d[0].playing());
  EXPECT_TRUE(t[0].playing());
  EXPECT_EQ(audio.playingVoiceCount(), 2);
}

TEST_F(AudioTest, SourceIsRemovedOnceItsClipHasFinished) {
  auto* player = createObject("SoundManager")->addComponent<FireAndForget>();
  frame();
  const ClipPtr shot = flatClip("GunFire", 0.49f);   // Ends between two frames
  AudioSource* source = player->Play(shot);
  const double start = Time::unscaledTime();
  // The source is destroyed during the loop, so the test watches it through a Ref, which then
  // turns false. The raw pointer must not be used after that.
  const Ref<AudioSource> ref(source);
  int frames = 0;
  // The limit of 120 keeps a source that is never removed from hanging the test.
  while (ref && frames < 120) {
    EXPECT_TRUE(recordsOf("GunFire")[0].playing() || Time::unscaledTime() >= start + 0.49)
        << "the voice ended before its clip did";
    frame();
    ++frames;
  }
  EXPECT_FALSE(ref) << "the source outlived its clip";
  // At sixty frames a second, 29 frames make 0.483 s, just short of the clip's end, and 30 make
  // 0.5 s.
  EXPECT_EQ(frames, 30);   // The first frame at or past 0.49 s
  const auto r = recordsOf("GunFire");
  ASSERT_EQ(r.size(), 1u);
  // The removal comes at the frame after the clip's end, so an end time of 0.49 s shows that the
  // voice was not cut by it.
  EXPECT_NEAR(r[0].endTime, start + 0.49, kTimeTolerance);   // Ran out, not cut by the removal
  EXPECT_TRUE(player->gameObject().getComponents<AudioSource>().empty());
}

TEST_F(AudioTest, CuePlayedWhilePausedEndsInRealTimeButItsSourceWaitsForTimeToRun) {
  auto* player = createObject("GlobalSoundManager")->addComponent<FireAndForget>();
  frame();
  // Stops scaled time while unscaled time, which the voices follow, runs on.
  Time::setTimeScale(0.0f);
  const Ref<AudioSource> source(player->Play(flatClip("BuySound", 0.45f)));
  const double start = Time::unscaledTime();
  advance(1.0f);
  const auto r = recordsOf("BuySound");
  EXPECT_NEAR(r[0].endTime, start + 0.45, kTimeTolerance);
  EXPECT_TRUE(source) << "removal follows scaled time, frozen at time scale 0";
  Time::setTimeScale(1.0f);
  // Scaled time has stood still since the cue began, so the full 0.45 s is still to pass before
  // the source goes; 0.6 s covers it.
  advance(0.6f);
  EXPECT_FALSE(source);
}

TEST_F(AudioTest, OneShotsLayerOnOneSourceAndStopEndsThemAll) {
  AudioSource* feet = makeSource("Player");
  feet->volume = 0.8f;
  frame();
  feet->playOneShot(flatClip("Step1", 1.0f));
  feet->playOneShot(flatClip("Step2", 1.0f), 0.5f);
  EXPECT_FALSE(feet->isPlaying()) << "one-shots are not the source's own clip";
  // voiceCount() includes one-shots, although isPlaying() leaves them out.
  EXPECT_EQ(feet->voiceCount(), 2);
  frame();
  const auto a = recordsOf("Step1");
  const auto b = recordsOf("Step2");
  EXPECT_TRUE(a[0].oneShot);
  EXPECT_FLOAT_EQ(a[0].volume, 0.8f);
  // The one-shot's scale multiplies the source's volume: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(b[0].volume, 0.4f);
  feet->stop();
  const double stoppedAt = Time::unscaledTime();
  EXPECT_EQ(feet->voiceCount(), 0);
  // The end is recorded by stop() itself, with no frame in between.
  EXPECT_DOUBLE_EQ(recordsOf("Step1")[0].endTime, stoppedAt);
  EXPECT_DOUBLE_EQ(recordsOf("Step2")[0].endTime, stoppedAt);
}

TEST_F(AudioTest, OneShotsIgnoreLoopAndRunOut) {
  AudioSource* s = makeSource("Dog");
  s->loop = true;
  frame();
  // Had the one-shot taken over the source's loop flag, it would still be playing after the half
  // second below.
  s->playOneShot(flatClip("DogBark", 0.26f));
  const double start = Time::unscaledTime();
  advance(0.5f);
  const auto r = recordsOf("DogBark");
  EXPECT_FALSE(r[0].loop);
  EXPECT_NEAR(r[0].endTime, start + 0.26, kTimeTolerance);
}

TEST_F(AudioTest, MusicLoopsUntilStopped) {
  GameObject* o = createObject("GameManager");
  auto* music = o->addComponent<AudioSource>();   // Not yet active in the frame: plays on enable below
  music->clip = flatClip("BG_Default", 0.75f);
  music->loop = true;
  // The clip has to be set before this switch off and on, because it is the enabling that starts
  // it.
  o->setActive(false);
  o->setActive(true);   // playOnAwake starts it
  ASSERT_TRUE(music->isPlaying());
  advance(3.0f);   // Four times round
  EXPECT_TRUE(music->isPlaying());
  // The position wraps with each round and stays inside the clip instead of growing to 3 seconds.
  EXPECT_LT(music->time(), 0.75f);
  auto r = recordsOf("BG_Default");
  // Going round again adds no new entry; one start stays one record.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].loop);
  EXPECT_TRUE(r[0].playing());
  music->stop();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_DOUBLE_EQ(recordsOf("BG_Default")[0].endTime, Time::unscaledTime());
}

TEST_F(AudioTest, PlayingAnotherClipEndsTheFirst) {
  AudioSource* music = makeSource("GameManager");
  music->loop = true;
  music->clip = flatClip("BG_Default", 2.0f);
  music->play();
  advance(0.5f);
  music->clip = flatClip("BG_Lab", 2.0f);   // Entering the laboratory
  // play() ends the old voice and starts the new one at the same clock time, so the tracks neither
  // overlap nor leave a gap.
  music->play();
  const double switchedAt = Time::unscaledTime();
  EXPECT_DOUBLE_EQ(recordsOf("BG_Default")[0].endTime, switchedAt);
  EXPECT_DOUBLE_EQ(recordsOf("BG_Lab")[0].startTime, switchedAt);
  EXPECT_TRUE(recordsOf("BG_Lab")[0].playing());
  EXPECT_EQ(music->voiceCount(), 1);
}

TEST_F(AudioTest, PlayRestartsTheClipFromItsStart) {
  AudioSource* s = makeSource("Player");
  s->clip = flatClip("Jump", 1.0f);
  s->play();
  advance(0.5f);
  EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
  s->play();
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
  const auto r = recordsOf("Jump");
  // A restart is a new voice with its own entry; the first entry ends where the second begins.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_DOUBLE_EQ(r[0].endTime, r[1].startTime);
}

struct PitchCase {
  const char* name;
  float pitch;
  // Real seconds, so the clip length divided by the pitch in effect.
  double expectedSeconds;   // From start to end for a 0.93-second clip (ends between frames)
};

void PrintTo(const PitchCase& c, std::ostream* os) {
  *os << c.name;
}

// The last two rows show the limits: 0.93 / 0.2325 = 4 is the highest pitch in effect, and 0.93 /
// 18.6 = 0.05 the lowest. A pitch of 0 therefore plays very slowly but still comes to an end.
const PitchCase kPitchCases[] = {
    {"Normal", 1.0f, 0.93},
    {"DoubleSpeed", 2.0f, 0.465},
    {"HalfSpeed", 0.5f, 1.86},
    {"TooHighIsCapped", 10.0f, 0.2325},
    {"TooLowIsCapped", 0.0f, 18.6},
};

class PitchTest : public AudioTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, PitchSetsHowLongTheClipLasts) {
  AudioSource* s = makeSource("Source");
  s->pitch = GetParam().pitch;
  s->clip = flatClip("Clip", 0.93f, 0.5f, 8000);
  s->play();
  const double start = Time::unscaledTime();
  // The extra 0.1 s carries the clock past the end, whichever frame it falls in.
  advance(static_cast<float>(GetParam().expectedSeconds) + 0.1f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NEAR(recordsOf("Clip")[0].endTime - start, GetParam().expectedSeconds, kTimeTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchTest, ::testing::ValuesIn(kPitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, PitchChangedMidwayStretchesTheRest) {
  AudioSource* s = makeSource("Source");
  s->clip = flatClip("Clip", 1.0f, 0.5f, 8000);
  s->play();
  const double start = Time::unscaledTime();
  advance(0.25f);
  s->pitch = 0.5f;
  frame();   // The new pitch takes over at the end of this frame
  const double changedAt = Time::unscaledTime();
  advance(3.0f);
  // Up to changedAt the clip ran at normal speed, so clip time and real time are the same there.
  // With a sixtieth of a second per frame, 0.267 s are played and 0.733 s are left, which take
  // 1.467 s at half speed.
  const double rest = 1.0 - (changedAt - start);
  EXPECT_NEAR(recordsOf("Clip")[0].endTime, changedAt + rest / 0.5, kTimeTolerance);
}

// Every way a source can go away ends its voices at that moment.
struct GoneCase {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing.
  void (*remove)(AudioSource&);
};

void PrintTo(const GoneCase& c, std::ostream* os) {
  *os << c.name;
}

// The rows remove the component, its object or the whole scene, or just switch one of the first
// two off. Disabling must end the voices just as destroying does.
const GoneCase kGoneCases[] = {
    {"ComponentDestroyed", [](AudioSource& s) { destroy(&s); }},
    {"ComponentDisabled", [](AudioSource& s) { s.setEnabled(false); }},
    {"ObjectDeactivated", [](AudioSource& s) { s.gameObject().setActive(false); }},
    {"ObjectDestroyed", [](AudioSource& s) { destroy(&s.gameObject()); }},
    {"SceneUnloaded", [](AudioSource&) { Engine::current().loadScene(0); }},
};

class SourceGoneTest : public AudioTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(SourceGoneTest, VoicesEndWithTheirSource) {
  // Gives the SceneUnloaded case an empty scene to load; the other cases don't use it.
  engine.registerScene(0, [] {});
  AudioSource* s = makeSource("Zombie");
  s->clip = flatClip("Groan", 5.0f);
  // The loop and the five-second clips make sure that neither voice can run out by itself before
  // the source goes.
  s->loop = true;
  s->play();
  s->playOneShot(flatClip("Attack", 5.0f));
  advance(0.5f);
  GetParam().remove(*s);
  // Lets a removal that is carried out during the frame take effect. From here on s may be gone,
  // so the checks go by clip name.
  frame();
  const double goneBy = Time::unscaledTime();
  for (const char* clip : {"Groan", "Attack"}) {
    const auto r = recordsOf(clip);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].playing()) << clip;
    EXPECT_LE(r[0].endTime, goneBy) << clip;
    // The voice may end at the call, one frame before goneBy, or during the frame; the extra half
    // frame is slack for rounding.
    EXPECT_GE(r[0].endTime, goneBy - 1.5 * kFrame) << clip;
  }
  EXPECT_EQ(audio.playingVoiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceGoneTest, ::testing::ValuesIn(kGoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, ReactivatedSourcePlaysOnAwakeAgain) {
  GameObject* o = createObject("Menu");
  auto* s = o->addComponent<AudioSource>();
  s->clip = flatClip("MenuMusic", 1.0f);
  o->setActive(false);
  o->setActive(true);
  o->setActive(false);
  o->setActive(true);
  // Two entries for two activations: adding the component did not start the clip by itself.
  EXPECT_EQ(recordsOf("MenuMusic").size(), 2u);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, ClonesStartWithoutTheOriginalsVoices) {
  GameObject* tpl = createTemplate("Enemy");
  auto* ts = tpl->addComponent<AudioSource>();
  ts->clip = flatClip("Spawn", 1.0f);
  // Gives a template that wrongly played on awake the chance to show up in the record.
  frame();
  EXPECT_TRUE(recordsOf("Spawn").empty()) << "a template plays nothing";
  GameObject* a = instantiate(*tpl);
  auto* as = a->getComponent<AudioSource>();
  EXPECT_TRUE(as->isPlaying());
  // The copied source must not take over the handle of the running voice, or stopping the copy
  // below would end the original's sound.
  GameObject* b = instantiate(*a);   // A copy of a playing object
  auto* bs = b->getComponent<AudioSource>();
  EXPECT_TRUE(bs->isPlaying());
  bs->stop();
  EXPECT_TRUE(as->isPlaying()) << "stopping the copy left the original alone";
  const auto r = recordsOf("Spawn");
  // One entry per clone, so copying a playing object starts one voice and not two.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].source, "Enemy(Clone)");
  EXPECT_EQ(r[1].source, "Enemy(Clone)(Clone)");
}

TEST_F(AudioTest, ZeroLengthClipStartsAndEndsAtOnce) {
  AudioSource* s = makeSource("Source");
  s->clip = AudioClip::silence("Nothing", 0.0f);
  // A loop over a clip with no length could never move forward, so the voice has to end in spite
  // of the flag.
  s->loop = true;
  s->play();
  // It is already over when play() returns, before any frame has run.
  EXPECT_FALSE(s->isPlaying());
  frame();
  const auto r = recordsOf("Nothing");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_DOUBLE_EQ(r[0].endTime, r[0].startTime);
}

TEST_F(AudioTest, RecordKeepsItsNewestEntries) {
  AudioSource* s = makeSource("Source");
  const ClipPtr c = flatClip("Tick", 0.01f);
  // Five more than the record holds, so the oldest entries drop out while their voices are still
  // playing.
  for (std::size_t i = 0; i < AudioSystem::kRecordLimit + 5; ++i) s->playOneShot(c);
  EXPECT_EQ(audio.record().size(), AudioSystem::kRecordLimit);
  frame();   // Bookkeeping of voices whose entries went is still fine
  audio.clearRecord();
  s->playOneShot(c);
  ASSERT_EQ(audio.record().size(), 1u);
  EXPECT_TRUE(audio.record()[0].playing());
}

// Uses no fixture, because the case needs an engine without an audio system.
TEST(AudioWithoutSystemTest, SourcesPlayNothingAndWarnOnce) {
  Engine engine;
  { AudioSystem resetsTheWarning{AudioBackend::Headless}; }
  auto* s = createObject("Source")->addComponent<AudioSource>();
  s->clip = flatClip("Clip", 1.0f);
  // The counter is shared by the whole program, so the test looks at the difference. The six calls
  // below must add one warning between them.
  const int before = log::warningCount();
  for (int i = 0; i < 3; ++i) {
    s->play();
    s->playOneShot(s->clip);
  }
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->voiceCount(), 0);
}

}  // namespace
}  // namespace ob::test

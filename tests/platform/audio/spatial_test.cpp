// Volume, distance attenuation, panning, mute, channel and master volume: the numbers a voice plays at.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace ob::test {
namespace {

// One row of the gain table. The test copies the settings onto a fresh source, plays it for one
// frame and compares the gain the voice reports.
struct GainCase {
  const char* name;
  Rolloff rolloff;
  // Full level out to this distance. Under linear rolloff the fall also starts here.
  float minDistance;
  // Linear rolloff reaches silence here. Logarithmic rolloff stops falling and holds its level, so
  // a minimum of 1 and a maximum of 20 leave 1/20 = 0.05 at 100 m.
  float maxDistance;
  float distance;       // Metres in front of the listener
  // 0 ignores distance, 1 applies it fully, and values between mix the two: at 4 m with a half
  // blend, 0.5 * 1 + 0.5 * 0.25 = 0.625.
  float spatialBlend;
  // Multiplies the attenuated level, and the resulting gain is held to 1.
  float volume;
  float expectedGain;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is shown by
// its name instead of as raw bytes.
void PrintTo(const GainCase& c, std::ostream* os) {
  *os << c.name;
}

// Fully 3D logarithmic rows expect minDistance / distance, with the distance held between minimum
// and maximum: 2 / 4 = 0.5. Linear rows expect (max - distance) / (max - min): (12 - 7) / (12 - 2)
// = 0.5. The last row has its maximum below its minimum and still plays at full level at 2 m,
// inside the minimum of 4.
const GainCase kGainCases[] = {
    {"TwoDIgnoresDistance", Rolloff::Logarithmic, 1, 500, 100, 0.0f, 0.8f, 0.8f},
    {"LogFullInsideMinDistance", Rolloff::Logarithmic, 2, 50, 1.5f, 1.0f, 1.0f, 1.0f},
    {"LogHalfAtTwiceMinDistance", Rolloff::Logarithmic, 2, 50, 4, 1.0f, 1.0f, 0.5f},
    {"LogTenthAtTenTimes", Rolloff::Logarithmic, 1, 50, 10, 1.0f, 1.0f, 0.1f},
    {"LogStopsFallingAtMaxDistance", Rolloff::Logarithmic, 1, 20, 100, 1.0f, 1.0f, 0.05f},
    {"LinearHalfway", Rolloff::Linear, 2, 12, 7, 1.0f, 1.0f, 0.5f},
    {"LinearFullInsideMinDistance", Rolloff::Linear, 2, 12, 1, 1.0f, 1.0f, 1.0f},
    {"LinearSilentAtMaxDistance", Rolloff::Linear, 1, 10, 10, 1.0f, 1.0f, 0.0f},
    {"LinearSilentBeyond", Rolloff::Linear, 1, 10, 30, 1.0f, 1.0f, 0.0f},
    {"HalfBlendIsBetweenTwoDAndThreeD", Rolloff::Logarithmic, 1, 50, 4, 0.5f, 1.0f, 0.625f},
    {"VolumeScalesTheAttenuatedLevel", Rolloff::Logarithmic, 1, 50, 2, 1.0f, 0.5f, 0.25f},
    {"VolumeAboveOneIsCapped", Rolloff::Logarithmic, 1, 50, 1, 1.0f, 3.0f, 1.0f},
    {"MaxBelowMinActsAsMin", Rolloff::Linear, 4, 1, 2, 1.0f, 1.0f, 1.0f},
};

class GainTest : public AudioTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainTest, GainFollowsVolumeAndDistance) {
  const GainCase& c = GetParam();
  // Straight ahead on z, so the coordinate is the distance itself and the pan must stay at 0
  // whatever the blend.
  AudioSource* s = makeSource("Source", {0, 0, c.distance});
  s->rolloff = c.rolloff;
  s->minDistance = c.minDistance;
  s->maxDistance = c.maxDistance;
  s->spatialBlend = c.spatialBlend;
  s->volume = c.volume;
  s->clip = flatClip("Clip", 5.0f);
  s->play();
  // The gain is read after a frame has run, from the newest entry in the record.
  frame();
  const VoiceRecord& r = audio.record().back();
  EXPECT_NEAR(r.gain, c.expectedGain, 1e-5f);
  EXPECT_NEAR(r.pan, 0.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GainTest, ::testing::ValuesIn(kGainCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PanCase {
  const char* name;
  Vec3 source;
  // A positive yaw turns the listener to the right, so at 90 degrees a source on +z ends up on the
  // left.
  float listenerYawDegrees;
  float spatialBlend;
  // -1 is fully left, 0 centred and 1 fully right.
  float expectedPan;
};

void PrintTo(const PanCase& c, std::ostream* os) {
  *os << c.name;
}

// The expected pan is the part of the unit direction to the source that lies along the listener's
// right, times the blend. For {3, 0, 3} that is 3 / sqrt(18) = 0.7071, and for {5, 0, 0} at half
// blend it is 1 * 0.5.
const PanCase kPanCases[] = {
    {"AheadIsCentred", {0, 0, 5}, 0, 1.0f, 0.0f},
    {"RightIsRight", {5, 0, 0}, 0, 1.0f, 1.0f},
    {"LeftIsLeft", {-5, 0, 0}, 0, 1.0f, -1.0f},
    {"HalfwayRight", {3, 0, 3}, 0, 1.0f, 0.70710678f},
    {"TurningRightPutsTheOldFrontOnTheLeft", {0, 0, 5}, 90, 1.0f, -1.0f},
    {"HalfBlendHalfPan", {5, 0, 0}, 0, 0.5f, 0.5f},
    {"TwoDIsAlwaysCentred", {5, 0, 0}, 0, 0.0f, 0.0f},
};

class PanTest : public AudioTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PanTest, PanFollowsTheListenersRight) {
  const PanCase& c = GetParam();
  // Only the listener turns. The source keeps its world position, so the pan has to come from
  // their relative direction.
  camera->transform().setEulerAngles({0, c.listenerYawDegrees, 0});
  AudioSource* s = makeSource("Source", c.source);
  s->spatialBlend = c.spatialBlend;
  s->clip = flatClip("Clip", 5.0f);
  s->play();
  frame();
  EXPECT_NEAR(audio.record().back().pan, c.expectedPan, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanTest, ::testing::ValuesIn(kPanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, MovingSourceIsFollowedEveryFrame) {
  // Rolloff and distances stay at their defaults here, which give 1 / distance from 1 m outwards:
  // 0.5 at 2 m and 0.125 at 8 m.
  AudioSource* s = makeSource("Drone", {0, 0, 2});
  s->spatialBlend = 1.0f;
  s->clip = flatClip("Hum", 5.0f);
  s->loop = true;
  s->play();
  frame();
  EXPECT_NEAR(audio.record().back().gain, 0.5f, 1e-5f);
  s->transform().setPosition({0, 0, 8});
  frame();
  EXPECT_NEAR(audio.record().back().gain, 0.125f, 1e-5f);
  // The source stays at 8, so the distance is now 1 and the gain returns to full.
  camera->transform().setPosition({0, 0, 7});   // The listener moves too
  frame();
  EXPECT_NEAR(audio.record().back().gain, 1.0f, 1e-5f);
}

TEST_F(AudioTest, MuteAndVolumeChangesApplyToAPlayingVoice) {
  AudioSource* music = makeSource("Menu");
  music->clip = flatClip("MenuMusic", 10.0f);
  music->loop = true;
  music->volume = 0.0f;   // Music switched off from the first frame
  music->play();
  frame();
  EXPECT_FLOAT_EQ(audio.record().back().gain, 0.0f);
  // A voice at zero gain keeps playing, which is why raising the volume below is enough and no
  // second play() is needed.
  EXPECT_TRUE(music->isPlaying());
  music->volume = 1.0f;   // Switched on: full at once
  frame();
  EXPECT_FLOAT_EQ(audio.record().back().gain, 1.0f);
  music->mute = true;
  frame();
  EXPECT_FLOAT_EQ(audio.record().back().gain, 0.0f);
  // The record keeps the source's own volume apart from the gain, so muting zeroes the gain and
  // leaves this at 1.
  EXPECT_FLOAT_EQ(audio.record().back().volume, 1.0f);
  EXPECT_TRUE(music->isPlaying()) << "a muted voice plays on";
  music->mute = false;
  audio.setMasterVolume(0.25f);
  frame();
  EXPECT_FLOAT_EQ(audio.record().back().gain, 0.25f);
}

// Music and effects each follow their own channel volume, on top of the master volume, and a
// change reaches voices already playing at the end of the frame.
TEST_F(AudioTest, EachChannelVolumeAppliesToItsOwnSourcesOnly) {
  AudioSource* music = makeSource("Music");
  music->channel = AudioChannel::Music;
  music->clip = flatClip("Tune", 10.0f);
  music->loop = true;
  music->play();
  AudioSource* shot = makeSource("Gun");
  EXPECT_EQ(shot->channel, AudioChannel::Effects) << "effects is the default channel";
  shot->clip = flatClip("Bang", 10.0f);
  shot->play();
  frame();
  // With two voices playing, the last record could belong to either, so the lookup goes by clip
  // name.
  const auto gainOf = [&](const char* clip) { return recordsOf(clip).back().gain; };
  EXPECT_FLOAT_EQ(gainOf("Tune"), 1.0f);
  EXPECT_FLOAT_EQ(gainOf("Bang"), 1.0f);

  audio.setChannelVolume(AudioChannel::Music, 0.5f);
  frame();
  EXPECT_FLOAT_EQ(gainOf("Tune"), 0.5f);
  EXPECT_FLOAT_EQ(gainOf("Bang"), 1.0f);

  audio.setChannelVolume(AudioChannel::Effects, 0.2f);
  // The factors multiply: Tune plays at 1 * 0.5 * 0.5 = 0.25 and Bang at 1 * 0.2 * 0.5 = 0.1.
  audio.setMasterVolume(0.5f);
  frame();
  EXPECT_FLOAT_EQ(gainOf("Tune"), 0.25f);
  EXPECT_FLOAT_EQ(gainOf("Bang"), 0.1f);
  EXPECT_FLOAT_EQ(recordsOf("Bang").back().volume, 1.0f) << "the source's own volume is untouched";

  audio.setChannelVolume(AudioChannel::Music, 7.0f);   // Out of range: held to 0..1
  audio.setChannelVolume(AudioChannel::Effects, -1.0f);
  // No frame runs before these reads, so the limited values must show at once.
  EXPECT_FLOAT_EQ(audio.channelVolume(AudioChannel::Music), 1.0f);
  EXPECT_FLOAT_EQ(audio.channelVolume(AudioChannel::Effects), 0.0f);
}

TEST(AudioListenerTest, WithoutAListenerThreeDSourcesPlayAsTwoD) {
  Engine engine;
  AudioSystem audio{AudioBackend::Headless};
  engine.addSystem(&audio);
  GameObject* o = createObject("Far");
  // Far off to the right: with a listener this source would be attenuated and panned, so full gain
  // and a centred pan show that both steps were skipped.
  o->transform().setPosition({100, 0, 0});
  auto* s = o->addComponent<AudioSource>();
  s->spatialBlend = 1.0f;
  s->clip = flatClip("Clip", 1.0f);
  s->play();
  engine.step(kFrame);
  EXPECT_FLOAT_EQ(audio.record().back().gain, 1.0f);
  EXPECT_FLOAT_EQ(audio.record().back().pan, 0.0f);
}

TEST(AudioListenerTest, ListenerMadeBeforeTheSystemIsFound) {
  Engine engine;
  // The listener exists before the audio system is even constructed, so the system cannot depend
  // on being present when one is added.
  createObject("Camera")->addComponent<AudioListener>();
  AudioSystem audio{AudioBackend::Headless};
  engine.addSystem(&audio);
  GameObject* o = createObject("Near");
  o->transform().setPosition({0, 0, 4});
  auto* s = o->addComponent<AudioSource>();
  s->spatialBlend = 1.0f;
  s->clip = flatClip("Clip", 1.0f);
  s->play();
  engine.step(kFrame);
  // A gain of 1 / 4 proves the listener was found; without one the source would play as 2D at full
  // gain.
  EXPECT_NEAR(audio.record().back().gain, 0.25f, 1e-6f);
}

}  // namespace
}  // namespace ob::test

// The mixer as the audio thread runs it, called directly on buffers (no device): known clips
// give known samples; gain changes and stops glide; the queues hand voices over and back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio_fixture.h"
#include "platform/audio/mixer_internal.h"

namespace ob::test {
namespace {

// The rate the mixer puts out. A voice moves through its clip by pitch times clipRate over this
// rate for each output frame, so a clip at kRate with pitch 1 gives one sample per frame.
constexpr int kRate = 48000;

// One row of the table: a single voice and the samples it must give. The length of left decides
// how many frames are mixed, and right is read with the same index, so both lists need the same
// length.
struct MixCase {
  const char* name;
  std::vector<float> clip;
  int channels;
  int clipRate;
  float gainLeft;
  float gainRight;
  float pitch;
  bool loop;
  std::vector<float> left;    // Expected output, one per frame mixed
  std::vector<float> right;
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure, where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const MixCase& c, std::ostream* os) {
  *os << c.name;
}

// The half-rate clip moves 0.5 samples a frame: positions 0, 0.5, 1, 1.5 and 2 give 0.2, 0.3, 0.4,
// 0.5 and 0.6. At 2.5 there is no next sample to blend with, so 0.6 is held once more, and
// position 3 is past the end and silent. In the loud case 0.8 times a gain of 2 is 1.6, which is
// cut to 1, while 0.2 comes out as 0.4 untouched.
const MixCase kMixCases[] = {
    {"MonoGoesToBothSidesThenSilence", {0.1f, 0.2f, 0.3f, 0.4f}, 1, kRate, 0.5f, 1.0f, 1.0f, false,
     {0.05f, 0.1f, 0.15f, 0.2f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f}},
    {"StereoKeepsItsSides", {0.1f, -0.1f, 0.2f, -0.2f}, 2, kRate, 1.0f, 0.5f, 1.0f, false,
     {0.1f, 0.2f, 0.0f}, {-0.05f, -0.1f, 0.0f}},
    {"LoopWrapsAround", {0.1f, 0.2f, 0.3f}, 1, kRate, 1.0f, 1.0f, 1.0f, true,
     {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}, {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}},
    {"HalfRateClipIsInterpolated", {0.2f, 0.4f, 0.6f}, 1, kRate / 2, 1.0f, 1.0f, 1.0f, false,
     {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.0f}, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.0f}},
    {"DoublePitchSkipsEveryOther", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 1, kRate, 1.0f, 1.0f, 2.0f, false,
     {0.1f, 0.3f, 0.5f, 0.0f}, {0.1f, 0.3f, 0.5f, 0.0f}},
    {"OverloudIsClamped", {0.8f, -0.8f, 0.2f}, 1, kRate, 2.0f, 2.0f, 1.0f, false,
     {1.0f, -1.0f, 0.4f}, {1.0f, -1.0f, 0.4f}},
    {"SilentGainIsSilent", {0.8f, -0.8f}, 1, kRate, 0.0f, 0.0f, 1.0f, false, {0.0f, 0.0f}, {0.0f, 0.0f}},
};

class MixCaseTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixCaseTest, KnownClipGivesKnownSamples) {
  const MixCase& c = GetParam();
  Mixer mixer(kRate);
  // The length goes in as frames, not floats: the stereo clip's four interleaved values over two
  // channels make 2. The mixer gets a bare pointer to the samples, which stay alive here because
  // they belong to the test parameter.
  ASSERT_TRUE(mixer.send({MixCommand::Type::Start, 7, c.clip.data(), static_cast<int>(c.clip.size()) / c.channels,
                          c.channels, c.clipRate, c.gainLeft, c.gainRight, c.pitch, c.loop}));
  const int frames = static_cast<int>(c.left.size());
  std::vector<float> out(2 * frames, 99.0f);   // The mixer overwrites what was there
  mixer.mix(out.data(), frames);
  for (int i = 0; i < frames; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], c.left[i]) << "left " << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], c.right[i]) << "right " << i;
  }
  std::uint32_t released = 0;
  // Some cases mix exactly as many frames as the clip has, such as the three of OverloudIsClamped.
  // The voice must therefore come back from the very call that plays its last sample, not from the
  // one after.
  EXPECT_EQ(mixer.takeReleased(released), !c.loop) << "a voice that ran out comes back";
  if (!c.loop) {
    EXPECT_EQ(released, 7u);
  }
}

// The names become part of the test names, so GoogleTest needs them unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, MixCaseTest, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MixerTest, VoicesAddUpAndThePositionCarriesAcrossBuffers) {
  const std::vector<float> a{0.1f, 0.2f, 0.3f, 0.4f};
  const std::vector<float> b{0.05f, 0.05f};
  Mixer mixer(kRate);
  mixer.send({MixCommand::Type::Start, 1, a.data(), 4, 1, kRate, 1.0f, 1.0f, 1.0f, false});
  mixer.send({MixCommand::Type::Start, 2, b.data(), 2, 1, kRate, 1.0f, 0.0f, 1.0f, false});
  float out[6] = {};
  mixer.mix(out, 3);
  // In the first frame the left side is 0.1 + 0.05, while the right side has only the first voice,
  // since the second has no right gain. By the third frame the second voice's two samples are
  // spent, leaving 0.3.
  EXPECT_FLOAT_EQ(out[0], 0.15f);
  EXPECT_FLOAT_EQ(out[1], 0.1f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
  EXPECT_FLOAT_EQ(out[4], 0.3f);
  EXPECT_EQ(mixer.activeVoices(), 1);
  mixer.mix(out, 2);
  // The second buffer begins at the first clip's fourth sample. A position that started over with
  // each call would give 0.1 here.
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(MixerTest, SdlCallbackFillsTheDeviceBuffer) {
  const std::vector<float> clip{0.25f, -0.5f};
  Mixer mixer(kRate);
  mixer.send({MixCommand::Type::Start, 3, clip.data(), 2, 1, kRate, 1.0f, 0.5f, 1.0f, false});
  // Room for three stereo frames, 24 bytes. Four bytes of 0xff read as a float are NaN, which
  // equals nothing, so a sample the callback left unwritten fails the comparison below.
  std::vector<std::uint8_t> stream(3 * 2 * sizeof(float), 0xff);
  // SDL hands its callback an untyped user pointer and a length in bytes, so the mixer has to turn
  // 24 bytes back into 3 frames itself. The last of them lies past the two-sample clip and must be
  // silence.
  Mixer::sdlCallback(&mixer, stream.data(), static_cast<int>(stream.size()));
  float out[6] = {};
  std::memcpy(out, stream.data(), sizeof out);
  const float expected[6] = {0.25f, 0.125f, -0.5f, -0.25f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST(MixerTest, GainChangeGlidesOverOneRamp) {
  const std::vector<float> level(64, 0.5f);
  Mixer mixer(kRate);
  mixer.send({MixCommand::Type::Start, 1, level.data(), 64, 1, kRate, 1.0f, 1.0f, 1.0f, true});
  std::vector<float> out(2 * Mixer::kRampFrames * 2);
  mixer.mix(out.data(), 8);
  // A Start takes its gain at once: the first sample is already at full level. Only later changes
  // glide.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  // A Set carries no clip and no rate; the voice goes on with those it was started with. Only the
  // left gain differs from before, so the right side serves as the control.
  mixer.send({MixCommand::Type::Set, 1, nullptr, 0, 1, 0, 0.0f, 1.0f, 1.0f, true});
  mixer.mix(out.data(), 2 * Mixer::kRampFrames);
  const float step = 0.5f / Mixer::kRampFrames;
  // The first frame after the change is already one step down, so frame number n has taken n + 1
  // steps. Halfway the level is 0.25, and the last frame of the ramp is at the target itself.
  // EXPECT_FLOAT_EQ leaves almost no room around zero, so a rounding remainder there would fail.
  EXPECT_NEAR(out[0], 0.5f - step, 1e-6f);
  EXPECT_NEAR(out[2 * (Mixer::kRampFrames / 2 - 1)], 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(out[2 * (Mixer::kRampFrames - 1)], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * Mixer::kRampFrames], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * Mixer::kRampFrames + 1], 0.5f) << "the right side kept its gain";
  EXPECT_EQ(mixer.activeVoices(), 1) << "a silent voice still plays";
}

TEST(MixerTest, StopFadesOutThenHandsTheVoiceBack) {
  const std::vector<float> level(64, 0.5f);
  Mixer mixer(kRate);
  mixer.send({MixCommand::Type::Start, 9, level.data(), 64, 1, kRate, 1.0f, 1.0f, 1.0f, true});
  std::vector<float> out(2 * Mixer::kRampFrames);
  mixer.mix(out.data(), 4);
  mixer.send({MixCommand::Type::Stop, 9});
  std::uint32_t released = 0;
  // Sending only queues the command. Nothing can come back until a mix has taken the Stop and
  // finished its fade.
  EXPECT_FALSE(mixer.takeReleased(released));
  mixer.mix(out.data(), Mixer::kRampFrames);
  // The clip is level and loops, so a first sample between 0 and 0.5 can only come from the fade:
  // it has begun, but has not cut the voice off.
  EXPECT_GT(out[0], 0.0f);
  EXPECT_LT(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * (Mixer::kRampFrames - 1)], 0.0f);
  ASSERT_TRUE(mixer.takeReleased(released));
  EXPECT_EQ(released, 9u);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(MixerTest, StartsBeyondThePoolComeStraightBack) {
  const std::vector<float> level(64, 0.001f);
  Mixer mixer(kRate);
  // Two more starts than there are voices, with ids counted from 1 so that the order shows in what
  // is returned.
  for (std::uint32_t id = 1; id <= Mixer::kMaxVoices + 2; ++id)
    mixer.send({MixCommand::Type::Start, id, level.data(), 64, 1, kRate, 1.0f, 1.0f, 1.0f, true});
  float out[2] = {};
  mixer.mix(out, 1);
  EXPECT_EQ(mixer.activeVoices(), Mixer::kMaxVoices);
  std::vector<std::uint32_t> back;
  std::uint32_t id = 0;
  while (mixer.takeReleased(id)) back.push_back(id);
  // The voices already playing keep their places, and the two latest starts are handed back in the
  // order they were sent. A late start never pushes out an earlier voice.
  EXPECT_EQ(back, (std::vector<std::uint32_t>{Mixer::kMaxVoices + 1, Mixer::kMaxVoices + 2}));
}

TEST(MixerTest, FullQueueRefusesInsteadOfWaiting) {
  Mixer mixer(kRate);
  // The queue must take its whole nominal size, so a ring that keeps one slot free has to allow
  // for that slot. The stops name a voice that was never started; they still fill slots, and the
  // mixer has to take them without effect.
  for (std::size_t i = 0; i < Mixer::kQueueSize; ++i) ASSERT_TRUE(mixer.send({MixCommand::Type::Stop, 1}));
  EXPECT_FALSE(mixer.send({MixCommand::Type::Stop, 1}));
  float out[2] = {};
  mixer.mix(out, 1);   // Drains it
  EXPECT_TRUE(mixer.send({MixCommand::Type::Stop, 1}));
}

// ---- The whole path: a source's play() through the hand-off to mixed samples ----

TEST_F(OfflineAudioTest, SourcePlaysItsClipAtItsVolume) {
  AudioSource* s = makeSource("Speaker");
  s->clip = AudioClip::fromSamples("Clip", {0.2f, -0.4f, 0.6f}, 1, AudioSystem::kOutputRate);
  s->volume = 0.5f;
  s->play();
  frame();
  float out[8] = {};
  audio.render(out, 4);
  // Each sample is halved by the volume, 0.2 becoming 0.1, and the mono clip goes equally to both
  // sides. The fourth frame is past the three samples.
  const float expected[8] = {0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST_F(OfflineAudioTest, ChannelVolumeScalesTheMixedSamples) {
  AudioSource* s = makeSource("Music");
  s->channel = AudioChannel::Music;
  s->clip = AudioClip::fromSamples("Tune", std::vector<float>(4800, 0.8f), 1, AudioSystem::kOutputRate);
  s->loop = true;
  // The expected level is 0.8 times 0.25, which is 0.2 on each side.
  audio.setChannelVolume(AudioChannel::Music, 0.25f);
  audio.setChannelVolume(AudioChannel::Effects, 0.0f);   // Another channel's level changes nothing here
  s->play();
  frame();
  float out[4] = {};
  audio.render(out, 2);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  EXPECT_FLOAT_EQ(out[1], 0.2f);
}

TEST_F(OfflineAudioTest, ThreeDSourceOnTheRightPlaysOnTheRight) {
  AudioSource* s = makeSource("Drone", {2, 0, 0});
  s->spatialBlend = 1.0f;
  s->clip = AudioClip::fromSamples("Buzz", std::vector<float>(16, 0.8f), 1, AudioSystem::kOutputRate);
  s->play();
  frame();
  float out[4] = {};
  audio.render(out, 2);
  // With the blend at 1 the direction decides the sides completely, so nothing of a source
  // directly to the right is left on the other side.
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.4f);   // 0.8 at half level, two metres out
}

TEST_F(OfflineAudioTest, StoppedVoiceFadesOutOfTheMix) {
  AudioSource* s = makeSource("Speaker");
  s->clip = AudioClip::fromSamples("Hum", std::vector<float>(4800, 0.5f), 1, AudioSystem::kOutputRate);
  s->loop = true;
  s->play();
  frame();
  std::vector<float> out(2 * Mixer::kRampFrames);
  audio.render(out.data(), 16);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  // No frame runs between stop() and the renders, so the stop has to reach the mixer without one.
  s->stop();
  audio.render(out.data(), Mixer::kRampFrames);
  // The render before this one holds the whole fade; this one must be silent from its first left
  // sample to its last, index 30 of 16 frames. The clip loops, so the silence cannot come from it
  // running out.
  audio.render(out.data(), 16);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[30], 0.0f);
}

// Leaving for the background silences the mix at once, without waiting for a frame; the
// player's master volume is kept (even when changed meanwhile) and comes back with the app.
// Losing focus alone is no reason to go quiet.
TEST_F(OfflineAudioTest, BackgroundMutesTheMixAndTheForegroundRestoresIt) {
  AudioSource* s = makeSource("Music");
  s->clip = AudioClip::fromSamples("Loop", std::vector<float>(4800, 0.5f), 1, AudioSystem::kOutputRate);
  s->loop = true;
  s->play();
  audio.setMasterVolume(0.8f);
  frame();
  std::vector<float> out(2 * Mixer::kRampFrames);
  // A gain change glides over one ramp, so a full ramp is rendered and thrown away before the
  // level is read. Without that the value would be one from the middle of the glide.
  const auto settledLevel = [&] {
    audio.render(out.data(), Mixer::kRampFrames);
    audio.render(out.data(), 16);
    return out[0];
  };
  EXPECT_FLOAT_EQ(settledLevel(), 0.4f);

  engine.sendAppEvent(AppEvent::FocusLost);
  EXPECT_FLOAT_EQ(settledLevel(), 0.4f) << "focus loss alone keeps the sound";

  engine.sendAppEvent(AppEvent::EnteringBackground);
  EXPECT_FLOAT_EQ(settledLevel(), 0.0f) << "muted before any further frame";
  frame();
  EXPECT_FLOAT_EQ(settledLevel(), 0.0f) << "frames in the background stay muted";
  // The gain worked out by the frame is checked as well as the samples, since a frame that
  // computed an audible gain would undo the mute.
  EXPECT_FLOAT_EQ(audio.record().back().gain, 0.0f);
  audio.setMasterVolume(0.5f);
  frame();
  EXPECT_FLOAT_EQ(settledLevel(), 0.0f) << "a volume change in the background stays silent";
  EXPECT_FLOAT_EQ(audio.masterVolume(), 0.5f) << "the player's master volume is kept";
  EXPECT_TRUE(s->isPlaying()) << "the music plays on, silently";

  engine.sendAppEvent(AppEvent::EnteredForeground);
  // 0.5 from the clip times the 0.5 set while muted, and again before any frame has run.
  EXPECT_FLOAT_EQ(settledLevel(), 0.25f) << "back at the latest master volume";
  frame();
  EXPECT_FLOAT_EQ(audio.record().back().gain, 0.5f);
}

// Behind a service's page (the game held, engine.h) the mix is silent and the voices stand with
// the game's clock; after the page they play on from where they stood, at the player's volume.
TEST_F(OfflineAudioTest, APageInFrontMutesTheMixAndTheVoicesStandWithTheGame) {
  struct Page : System {
    bool up = false;
    bool holdsGame() const override { return up; }
  } page;
  // The engine is given a pointer to a local object and outlives the test body, so the page has to
  // be removed again at the end.
  engine.addSystem(&page);
  AudioSource* s = makeSource("Music");
  // Ten seconds without a loop outlast all the frames below, so silence behind the page cannot
  // mean that the clip ended.
  s->clip = AudioClip::fromSamples("Long", std::vector<float>(AudioSystem::kOutputRate * 10, 0.5f), 1, AudioSystem::kOutputRate);
  s->play();
  frames(30);
  std::vector<float> out(2 * Mixer::kRampFrames);
  const auto settledLevel = [&] {
    audio.render(out.data(), Mixer::kRampFrames);
    audio.render(out.data(), 16);
    return out[0];
  };
  EXPECT_FLOAT_EQ(settledLevel(), 0.5f);
  page.up = true;
  frame();
  // Taken after the page's first frame. The 120 frames that follow would add two seconds if the
  // voice's clock still ran.
  const float at = s->time();
  EXPECT_FLOAT_EQ(settledLevel(), 0.0f) << "the page's first frame is silent";
  frames(120);
  EXPECT_FLOAT_EQ(settledLevel(), 0.0f);
  EXPECT_FLOAT_EQ(s->time(), at) << "the voice went on behind the page";
  page.up = false;
  frames(30);
  EXPECT_FLOAT_EQ(settledLevel(), 0.5f);
  // Thirty frames are half a second, and the tolerance is a little more than one frame.
  EXPECT_NEAR(s->time(), at + 0.5f, 0.02f) << "it plays on from where it stood";
  engine.removeSystem(&page);
}

TEST_F(OfflineAudioTest, CommandsBeyondTheQueueWaitForTheNextHandOverInOrder) {
  AudioSource* crowd = makeSource("Crowd");
  const ClipPtr groan = AudioClip::fromSamples("Groan", std::vector<float>(48000, 0.001f), 1, AudioSystem::kOutputRate);
  for (std::size_t i = 0; i < Mixer::kQueueSize + 300; ++i) crowd->playOneShot(groan);
  crowd->stop();   // Every start is followed by its stop, far past what the queue holds
  AudioSource* s = makeSource("Speaker");
  s->clip = AudioClip::fromSamples("Clip", {0.5f, 0.25f}, 1, AudioSystem::kOutputRate);
  s->play();
  frame();
  std::vector<float> out(2 * Mixer::kRampFrames);
  for (int i = 0; i < 4; ++i) audio.render(out.data(), Mixer::kRampFrames);   // Drains the backlog
  // Order matters across the hand-overs: if a stop overtook its start, that groan would go on
  // through its 48000 samples.
  EXPECT_FLOAT_EQ(out[0], 0.0f) << "nothing of the crowd is left playing";
  // Once the backlog is gone a new start is heard from its first sample in the next render.
  s->play();
  frame();
  audio.render(out.data(), 3);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
  EXPECT_FLOAT_EQ(out[4], 0.0f);
}

TEST_F(AudioTest, HeadlessRenderIsSilence) {
  AudioSource* s = makeSource("Speaker");
  s->clip = flatClip("Clip", 1.0f);
  s->play();
  frame();
  // Filled with ones to show that rendering without a device writes zeros and does not just leave
  // the buffer alone, even with a source playing.
  float out[4] = {1, 1, 1, 1};
  audio.render(out, 2);
  for (float x : out) EXPECT_FLOAT_EQ(x, 0.0f);
  EXPECT_EQ(audio.backend(), AudioBackend::Headless);
}

}  // namespace
}  // namespace ob::test

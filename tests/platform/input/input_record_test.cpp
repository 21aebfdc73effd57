// Recording and replay of the input service: a replay reads frame for frame as the recorded run
// did (scripted and SDL feeds, controllers, screen sizes); recordings survive the file; damaged,
// cut and foreign files are refused with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "input_script.h"
#include "platform/input/input_record.h"

namespace ob::test {
namespace {

// The name becomes part of a test name through fedName, so it must be unique in the table and made
// of characters a test name allows. A line without commands still counts: step feeds nothing and
// runs a frame, which shows what the input reads after the events stop.
struct RecordCase {
  const char* name;
  std::vector<std::string> frames;   // One line of input commands a frame (input_script.h)
};

// The table must outlive the tests, because bothFeeds stores pointers to these rows, not copies.
const RecordCase kRecordCases[] = {
    {"TapDragAndLift", {"down 0 100 200", "move 0 140 220", "", "move 0 150 260", "up 0", ""}},
    {"PressAndReleaseBetweenTwoFrames", {"down 1 700 300; up 1", "", "", "down 2 10 10; move 2 20 20; up 2", "", ""}},
    {"TwoFingersAndTheMouse", {"down 0 100 100; down 3 900 400", "mdown 1 50 60", "move 3 950 420; mmove 70 80", "mup 1 70 80; up 0", "up 3", ""}},
    {"KeysHeldAndTapped", {"key W down", "key D down; key W up", "key Space down; key Space up", "key D up", "", ""}},
    {"FocusLostMidDrag", {"down 0 300 300; key A down", "move 0 320 300", "focus", "move 0 340 300", "up 0; key A up", ""}},
    {"MouseMotionAndDeltas", {"mmove 640 360", "mdelta 10 -5", "mdelta 3 4; mmove 100 100", "mdown 0 100 100", "mup 0 110 100", ""}},
};

class InputRecordTest : public InputTest {
 protected:
  // Each frame as the input reads it, while the lines are fed and recorded.
  std::vector<std::string> record(const std::vector<std::string>& lines, Feed how, InputRecorder& recorder) {
    // Taken before the first line is fed, so it is the frame count that goes with lines[0]. Both
    // replay loops need it to line their frames up with the recorded ones.
    recordStart_ = Time::frameCount();
    input.setRecorder(&recorder);
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
      step(line, how);
      // Read after step has run the frame, so entry i describes the frame that consumed line i.
      seen.push_back(describeFrame());
    }
    // The recorder belongs to the caller, so the service lets go of it before this method returns.
    // The end frame is set after the last step and therefore lies one past the last recorded
    // frame.
    input.setRecorder(nullptr);
    recorder.setFrames(Time::frameCount());
    return seen;
  }

  // The recording played into a fresh input service in place of the first, on the same frames.
  std::vector<std::string> replay(const Recording& recording, std::size_t frames) {
    // describeFrame reads through the static Input calls, so the first service has to leave before
    // the fresh one can answer them. The fresh one gets the same bindings, as the axes in the
    // description are read by name.
    engine.removeSystem(&input);
    fresh_.setBindings(testBindings());
    engine.addSystem(&fresh_);
    InputPlayer player(recording);
    // The engine keeps counting between the two runs, and the offset takes that difference out. If
    // recording began at count 5 and the replay begins at count 11, the offset is -6 and the first
    // pass asks the player for frame 5.
    const std::int64_t offset = recordStart_ - Time::frameCount();
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < frames; ++i) {
      // Each record due on this frame is handed over before frame() runs, the same order in which
      // step feeds a line and then runs its frame. Draining after frame() would make every input
      // show up one frame late.
      InputRecord r;
      while (player.next(Time::frameCount() + offset, r)) fresh_.take(r);
      frame();
      seen.push_back(describeFrame());
    }
    return seen;
  }

  // A recording made, written to bytes and read back.
  static Recording throughBytes(const Recording& r) {
    Recording back;
    std::string error;
    // ASSERT_TRUE works only in functions returning void, so a failed decode is reported here and
    // the test carries on with whatever is in back.
    EXPECT_TRUE(decodeRecording(encodeRecording(r), back, error)) << error;
    return back;
  }

  // Set at the start of a recording and read when its replay begins; a test that records without
  // calling record() must set it itself.
  std::int64_t recordStart_ = 0;
  // Starts at the same screen size as the fixture's own input, so a size changed during the
  // recording can reach it only through a replayed record.
  InputSystem fresh_{kScreen};
};

// InputRecordTest already derives from the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RecordCaseTest : public InputRecordTest, public ::testing::WithParamInterface<Fed<RecordCase>> {};

TEST_P(RecordCaseTest, ReplayReadsEveryFrameAsRecorded) {
  const Fed<RecordCase>& fed = GetParam();
  InputRecorder recorder(Recording{});
  const std::vector<std::string> recorded = record(fed.c->frames, fed.feed, recorder);
  const Recording back = throughBytes(recorder.recording());
  // Compared before the replay, so that a loss in writing or reading the bytes shows up apart from
  // a difference in how the records play.
  EXPECT_EQ(back.records, recorder.recording().records);
  const std::vector<std::string> replayed = replay(back, recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i], recorded[i]) << "frame " << i;
}

// Each row gives two tests, for example TapDragAndLift_Scripted and TapDragAndLift_Sdl.
INSTANTIATE_TEST_SUITE_P(Cases, RecordCaseTest, ::testing::ValuesIn(bothFeeds(kRecordCases)), fedName<RecordCase>);

// Controller input and screen size have no text command, so this test repeats the steps of
// record() and replay() by hand, with a longer description for each frame.
TEST_F(InputRecordTest, ControllerAndScreenSizeReplay) {
  InputRecorder recorder(Recording{});
  recordStart_ = Time::frameCount();
  input.setRecorder(&recorder);
  std::vector<std::string> recorded;
  // Adds the right stick and the Shoot button, which describeFrame leaves out. The comparison in
  // the replay loop builds the same text, so the two expressions must change together.
  const auto look = [&] {
    frame();
    recorded.push_back(describeFrame() + " pad " + std::to_string(Input::padAxis(PadAxis::RightX)) +
                       (Input::button("Shoot") ? " shoot" : ""));
  };
  input.scriptPadAxis(PadAxis::RightX, 0.9f);   // The look stick drags its finger
  look();
  input.scriptPadAxis(PadAxis::RightTrigger, 1.0f);
  input.scriptPadButton(PadButton::LeftShoulder, true);   // Holds key 1
  look();
  input.setScreenSize({640.0f, 360.0f});   // The look finger's half moves with the screen
  input.scriptPadAxis(PadAxis::RightX, 0.0f);
  look();
  // The helper divides by the 1280x720 fixture screen, so this event carries x 0.25 and y 1 - 0.25
  // = 0.75.
  sdlFinger(SDL_FINGERDOWN, 4, {320.0f, 180.0f});   // Normalised against the recorded screen
  input.scriptPadButton(PadButton::LeftShoulder, false);
  look();
  input.setRecorder(nullptr);
  recorder.setFrames(Time::frameCount());

  InputPlayer player(throughBytes(recorder.recording()));
  engine.removeSystem(&input);
  fresh_.setBindings(testBindings());
  engine.addSystem(&fresh_);
  const std::int64_t offset = recordStart_ - Time::frameCount();
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    InputRecord r;
    while (player.next(Time::frameCount() + offset, r)) fresh_.take(r);
    frame();
    EXPECT_EQ(describeFrame() + " pad " + std::to_string(Input::padAxis(PadAxis::RightX)) +
                  (Input::button("Shoot") ? " shoot" : ""),
              recorded[i])
        << "frame " << i;
  }
  // The fresh service started at 1280x720, so this size proves that the ScreenSize record was
  // played.
  EXPECT_EQ(Input::screenSize(), (Vec2{640.0f, 360.0f}));
}

// A recording with one record of every kind and values that must come back bit for bit.
Recording everyKind() {
  using K = InputRecord::Kind;
  Recording r;
  r.build = "outbreak-test";
  // The largest 64-bit unsigned value, which a signed or floating point field on the way to the
  // file would not keep.
  r.seed = 18446744073709551615ull;
  r.options = {{"level", "3"}, {"menu-panel", ""}, {"game-moment", "shop"}};
  r.frames = 400;
  // Other tests depend on this list. Exactly four records lie on frames 0 and 1, the Key record
  // must hold F11 pressed, some frames must be 100 or later, and the Check record must stay last,
  // because the tamper test finds it by counting back from the end.
  r.records = {
      {.kind = K::FrameTime, .frame = 0, .a = {0.016666668f, 0.0f}},
      {.kind = K::Finger, .frame = 0, .code = 0, .device = -3, .finger = 4000000011LL, .a = {0.1f, 0.9f}},
      {.kind = K::TouchDown, .frame = 1, .id = 7, .a = {-1.5f, 1e7f}},
      {.kind = K::TouchMove, .frame = 1, .id = 7, .a = {2.25f, 3.0f}},
      {.kind = K::TouchUp, .frame = 2, .id = 7},
      {.kind = K::MouseMotion, .frame = 2, .a = {640.0f, 360.0f}, .b = {-0.333f, 12.0f}},
      {.kind = K::MouseButton, .frame = 3, .id = 2, .down = true, .a = {1.0f, 2.0f}},
      {.kind = K::Key, .frame = 3, .id = static_cast<int>(Key::F11), .down = true},
      {.kind = K::FocusLost, .frame = 130},
      {.kind = K::PadAdded, .frame = 130, .id = -1},
      {.kind = K::PadButton, .frame = 131, .id = -1, .code = static_cast<int>(PadButton::RightTrigger), .down = true},
      {.kind = K::PadAxis, .frame = 131, .id = 12, .code = static_cast<int>(PadAxis::LeftY), .a = {-0.75f, 0.0f}},
      {.kind = K::PadRemoved, .frame = 200, .id = 12},
      {.kind = K::ScreenSize, .frame = 200, .a = {1920.0f, 1080.0f}},
      {.kind = K::AppEvent, .frame = 250, .code = 2},
      {.kind = K::AppAction, .frame = 250, .code = 1},
      {.kind = K::Check, .frame = 399, .value = 0x0123456789abcdefull},
  };
  return r;
}

TEST_F(InputRecordTest, FileRoundTripKeepsEveryKindAndValue) {
  const Recording r = everyKind();
  const std::string path = makeTempDir() + "/run.rec";
  std::string error;
  ASSERT_TRUE(saveRecording(path, r, error)) << error;
  Recording back;
  std::string message;
  // The build passed in has to equal r.build, otherwise the result would be OtherBuild instead of
  // Ok.
  ASSERT_EQ(loadRecording(path, "outbreak-test", back, message), ReplayLoad::Ok) << message;
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(back.build, r.build);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.options, r.options);
  EXPECT_EQ(back.option("game-moment"), "shop");
  EXPECT_EQ(back.option("absent"), "");
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.records, r.records);
}

TEST_F(InputRecordTest, PlayerHandsOutRecordsByFrame) {
  InputPlayer player(everyKind());
  InputRecord r;
  // next(1) hands out everything due up to and including frame 1, one record a call: FrameTime and
  // Finger from frame 0, then TouchDown and TouchMove from frame 1.
  int onFrame1 = 0;
  while (player.next(1, r)) ++onFrame1;
  EXPECT_EQ(onFrame1, 4) << "frames 0 and 1";
  // The next record waits on frame 2, so asking again for frame 1 yields nothing and does not use
  // it up; the call for frame 1000 then gets a record.
  EXPECT_FALSE(player.next(1, r));
  EXPECT_TRUE(player.next(1000, r));
  // The end goes by the recording's 400 frames, not by the records left: only five of the
  // seventeen have been handed out when done(400) is true.
  EXPECT_FALSE(player.done(399));
  EXPECT_TRUE(player.done(400));
}

// The 64-bit FNV-1a the file ends with, so a test can make a tampered file that still adds up.
void reseal(std::vector<std::uint8_t>& bytes) {
  // Each byte is xored in before the multiplication, and the product wraps at 64 bits; the order
  // of those two steps is what makes it the 1a variant.
  std::uint64_t h = 14695981039346656037ull;
  // The last 8 bytes hold the sum and stay out of it. The buffer must have at least 8 bytes, or
  // the unsigned subtraction wraps round.
  for (std::size_t i = 0; i < bytes.size() - 8; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  // Lowest byte first: a sum of 0x0123456789abcdef is stored as ef cd ab 89 67 45 23 01.
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
}

TEST_F(InputRecordTest, DamagedFilesAreRefusedWithAMessage) {
  const std::vector<std::uint8_t> good = encodeRecording(everyKind());
  Recording out;
  std::string error;
  ASSERT_TRUE(decodeRecording(good, out, error)) << error;

  // Every cut and every flipped bit is caught.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Cleared on each pass, so that a message left by the previous cut cannot satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(decodeRecording(std::span(good).first(n), out, error)) << "cut at " << n;
    EXPECT_FALSE(error.empty()) << "cut at " << n;
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::vector<std::uint8_t> bad = good;
    // Flips bit 4 of one byte a pass; the loop also covers the 8 checksum bytes at the end.
    bad[i] ^= 0x10;
    EXPECT_FALSE(decodeRecording(bad, out, error)) << "byte " << i << " flipped";
  }

  // Values out of range in a file whose checksum adds up: the reader checks them all the same.
  const std::size_t lastRecord = good.size() - 8 - 9;   // The Check record: kind byte, then 8 bytes
  // One byte to overwrite, at an offset from the start of the file, and a piece of text the
  // refusal must contain.
  struct Tamper {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    const char* says;
  };
  // Looks for the Key record by its three bytes, as the records before it make its offset awkward
  // to work out by hand. Zero can stand for not found because the file opens with its signature,
  // so no record starts there.
  const std::size_t keyRecord = [&] {
    std::vector<std::uint8_t> probe = good;
    for (std::size_t i = 0; i + 2 < probe.size(); ++i)   // Kind Key (7), then F11, then down
      if (probe[i] == static_cast<std::uint8_t>(InputRecord::Kind::Key) && probe[i + 1] == static_cast<std::uint8_t>(Key::F11) && probe[i + 2] == 1)
        return i;
    return std::size_t{0};
  }();
  ASSERT_NE(keyRecord, 0u);
  // Key::Count is one past the last valid key, and a down flag may be only 0 or 1. The version row
  // expects the message to quote the number that was put in the file.
  const Tamper tampers[] = {
      {"UnknownKind", lastRecord, 200, "damaged"},
      {"KeyPastTheLastKey", keyRecord + 1, static_cast<std::uint8_t>(Key::Count), "damaged"},
      {"FlagNeitherUpNorDown", keyRecord + 2, 2, "damaged"},
      {"OtherFormatVersion", 8, 9, "format 9"},
      {"NotThisGame", 0, 'X', "not a recording"},
  };
  for (const Tamper& t : tampers) {
    SCOPED_TRACE(t.name);
    std::vector<std::uint8_t> bad = good;
    bad[t.at] = t.value;
    // Must come after the byte is changed. Without it the checksum would refuse the file first,
    // and the check on the value itself would go untested.
    reseal(bad);
    error.clear();
    EXPECT_FALSE(decodeRecording(bad, out, error));
    EXPECT_NE(error.find(t.says), std::string::npos) << error;
  }

  // A record past the recording's last frame.
  Recording late = everyKind();
  // The records from frame 130 to 399 now lie beyond the end. The encoder still writes them, so it
  // is the reader that has to object.
  late.frames = 100;
  EXPECT_FALSE(decodeRecording(encodeRecording(late), out, error));
  EXPECT_NE(error.find("past the last frame"), std::string::npos) << error;
}

// Every field of every record kind at the edges of its range: a file that adds up but holds a
// value the game would never have recorded is refused; the last value in range still reads.
struct FieldCase {
  const char* name;
  InputRecord record;
  bool accepted;
};
// Makes gtest print the case name on a failure instead of the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class RecordFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(RecordFieldTest, ValuesOutOfRangeAreRefused) {
  const FieldCase& c = GetParam();
  Recording r;
  r.build = "outbreak-test";
  // Leaves room for the single record, so that a refusal comes from the field under test and not
  // from its frame.
  r.frames = 10;
  r.records = {c.record};
  Recording out;
  std::string error;
  // The encoder writes bad values as they are and adds a matching checksum, so these files need no
  // reseal.
  EXPECT_EQ(decodeRecording(encodeRecording(r), out, error), c.accepted) << error;
  if (c.accepted) {
    // Stops the test when the count is wrong, because the next line indexes the first record.
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0], c.record);
  } else {
    EXPECT_NE(error.find("record 0 is damaged"), std::string::npos) << error;
  }
}

// Comparisons with NaN are false, so a test such as x < low || x > high lets it through; that is
// why it gets rows of its own beside the infinities.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
using K = InputRecord::Kind;
// Limits are tested from both sides where possible: mouse button 2 reads and 3 does not, a width
// of 65536 reads and 65537 does not. Accepted rows must not hold NaN, since the test compares the
// record read back and NaN never equals itself.
const FieldCase kFieldCases[] = {
    {"FingerDown", {.kind = K::Finger, .code = 0, .a = {0.5f, 0.5f}}, true},
    {"FingerUp", {.kind = K::Finger, .code = 2, .a = {0.5f, 0.5f}}, true},
    {"FingerCodePastUp", {.kind = K::Finger, .code = 3, .a = {0.5f, 0.5f}}, false},
    {"FingerXNotANumber", {.kind = K::Finger, .a = {kNaN, 0.5f}}, false},
    {"FingerYInfinite", {.kind = K::Finger, .a = {0.5f, kInf}}, false},
    {"TouchDownXInfinite", {.kind = K::TouchDown, .id = 1, .a = {-kInf, 1.0f}}, false},
    {"TouchMoveYNotANumber", {.kind = K::TouchMove, .id = 1, .a = {1.0f, kNaN}}, false},
    {"MouseMotionAtNotANumber", {.kind = K::MouseMotion, .a = {kNaN, 0.0f}}, false},
    {"MouseMotionDeltaInfinite", {.kind = K::MouseMotion, .b = {0.0f, kInf}}, false},
    {"MouseButtonMiddle", {.kind = K::MouseButton, .id = 2, .down = true}, true},
    {"MouseButtonPastMiddle", {.kind = K::MouseButton, .id = 3, .down = true}, false},
    {"MouseButtonAtNotANumber", {.kind = K::MouseButton, .id = 0, .a = {kNaN, 0.0f}}, false},
    {"KeyLast", {.kind = K::Key, .id = static_cast<int>(Key::Count) - 1, .down = true}, true},
    {"KeyPastTheLast", {.kind = K::Key, .id = static_cast<int>(Key::Count)}, false},
    {"PadButtonLast", {.kind = K::PadButton, .id = 0, .code = static_cast<int>(PadButton::Count) - 1}, true},
    {"PadButtonPastTheLast", {.kind = K::PadButton, .id = 0, .code = static_cast<int>(PadButton::Count)}, false},
    {"PadAxisFirst", {.kind = K::PadAxis, .code = static_cast<int>(PadAxis::LeftX), .a = {-1.0f, 0.0f}}, true},
    {"PadAxisNone", {.kind = K::PadAxis, .code = static_cast<int>(PadAxis::None)}, false},
    {"PadAxisPastTheLast", {.kind = K::PadAxis, .code = static_cast<int>(PadAxis::Count)}, false},
    {"PadAxisValueNotANumber", {.kind = K::PadAxis, .code = static_cast<int>(PadAxis::LeftY), .a = {kNaN, 0.0f}}, false},
    {"ScreenSizeOnePixel", {.kind = K::ScreenSize, .a = {1.0f, 1.0f}}, true},
    {"ScreenSizeLargest", {.kind = K::ScreenSize, .a = {65536.0f, 65536.0f}}, true},
    {"ScreenSizeWidthZero", {.kind = K::ScreenSize, .a = {0.0f, 720.0f}}, false},
    {"ScreenSizeHeightZero", {.kind = K::ScreenSize, .a = {1280.0f, 0.0f}}, false},
    {"ScreenSizeHeightNegative", {.kind = K::ScreenSize, .a = {1280.0f, -720.0f}}, false},
    {"ScreenSizeWidthTooLarge", {.kind = K::ScreenSize, .a = {65537.0f, 720.0f}}, false},
    {"ScreenSizeHeightTooLarge", {.kind = K::ScreenSize, .a = {1280.0f, 1e9f}}, false},
    {"ScreenSizeNotANumber", {.kind = K::ScreenSize, .a = {kNaN, 720.0f}}, false},
    {"FrameTimeZero", {.kind = K::FrameTime, .a = {0.0f, 0.0f}}, true},
    {"FrameTimeLongest", {.kind = K::FrameTime, .a = {Time::kMaxFrameSeconds, 0.0f}}, true},
    {"FrameTimeNegative", {.kind = K::FrameTime, .a = {-0.001f, 0.0f}}, false},
    {"FrameTimePastTheCap", {.kind = K::FrameTime, .a = {Time::kMaxFrameSeconds * 1.01f, 0.0f}}, false},
    {"FrameTimeInfinite", {.kind = K::FrameTime, .a = {kInf, 0.0f}}, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, RecordFieldTest, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(InputRecordTest, LoadTellsUnreadableDamagedAndOtherBuildApart) {
  const std::string dir = makeTempDir();
  std::string error;
  ASSERT_TRUE(saveRecording(dir + "/good.rec", everyKind(), error)) << error;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // loadRecording opens the file. It holds the eight signature letters and a version byte, and
  // nothing after them.
  std::ofstream(dir + "/short.rec", std::ios::binary) << "OBREPLAY\x01";
  struct Row {
    const char* name;
    std::string file;
    std::string build;
    ReplayLoad want;
    const char* says;
  };
  // OtherBuild loads the same intact file as Matches with a different build name, so the name
  // alone decides between the two results.
  const Row rows[] = {
      {"Matches", "good.rec", "outbreak-test", ReplayLoad::Ok, ""},
      {"OtherBuild", "good.rec", "outbreak-changed", ReplayLoad::OtherBuild, "another build"},
      {"Missing", "none.rec", "outbreak-test", ReplayLoad::Unreadable, "cannot read"},
      {"Folder", "", "outbreak-test", ReplayLoad::Unreadable, "cannot read"},
      {"CutShort", "short.rec", "outbreak-test", ReplayLoad::Damaged, "cut short"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Recording out;
    std::string message;
    EXPECT_EQ(loadRecording(dir + "/" + r.file, r.build, out, message), r.want);
    EXPECT_NE(message.find(r.says), std::string::npos) << message;
    if (r.want == ReplayLoad::OtherBuild) {
      // Both names must appear, so that whoever reads the message can tell which build made the
      // recording and which one refused it.
      EXPECT_NE(message.find("outbreak-test"), std::string::npos) << "names the recording's build: " << message;
      EXPECT_NE(message.find("outbreak-changed"), std::string::npos) << "and this one: " << message;
    }
  }
}

}  // namespace
}  // namespace ob::test

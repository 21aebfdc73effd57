// Text layout of labels: line breaks, widths, alignment offsets, wrapping; the missing-font path.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "ui_fixture.h"

namespace ob::test {
namespace {

// Checks layoutText and the Text component that draws its result. Expected widths aren't
// hard-coded: singleLineWidth lays out a string on its own, and the cases compare whole layouts
// with those measurements, so they hold for whatever metrics the font has. Layout tests build a
// TextSettings through sized(), call layoutText with font() and a box, then inspect lines, glyphs
// and size. The label tests instead run frames and read the 2D draw list. Coordinates run upwards,
// so later lines have smaller baselines.
const Font& font() {
  const Font* f = defaultFont(FontStyle::Normal);
  // A non-fatal check, because googletest's ASSERT macros return void and cannot be used in a
  // function that returns a reference.
  EXPECT_NE(f, nullptr) << "DejaVu Sans is missing (package fonts-dejavu-core)";
  return *f;
}

// Sets only size and alignment; wrapping and line spacing stay at the TextSettings defaults unless
// a test changes them on the returned copy.
TextSettings sized(float size, HorizontalAlign h = HorizontalAlign::Left, VerticalAlign v = VerticalAlign::Top) {
  TextSettings s;
  s.fontSize = size;
  s.horizontal = h;
  s.vertical = v;
  return s;
}

// The text must hold no newline, since size.x is the width of the widest line. The empty box does
// no harm to a left-aligned, unwrapped line. An empty string lays out no lines, and its width then
// stands for that of an empty line.
float singleLineWidth(std::string_view text, float size) { return layoutText(font(), text, sized(size), {0, 0}).size.x; }

using FontTest = EngineTest;   // Fonts live in the engine's texture registry

TEST_F(FontTest, BakesBothFacesWithSaneMetrics) {
  for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) {
    const Font* f = defaultFont(style);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->ascent(), 0.0f);
    EXPECT_LT(f->descent(), 0.0f);
    EXPECT_GT(f->texture(), 0);
    ASSERT_NE(f->glyph(U'A'), nullptr);
    EXPECT_GT(f->glyph(U'A')->advance, 0.0f);
    EXPECT_NE(f->glyph(U'\u00e9'), nullptr);   // Latin-1 is in the atlas
    // A character outside the atlas gives null here; replacing it with '?' happens during layout,
    // as UnknownCharactersTakeTheFallbackGlyph shows.
    EXPECT_EQ(f->glyph(U'\u4e2d'), nullptr);   // Others fall back to '?'
  }
  // A wider bold 'm' shows that two different faces were baked, not the same one twice.
  EXPECT_GT(defaultFont(FontStyle::Bold)->glyph(U'm')->advance, defaultFont(FontStyle::Normal)->glyph(U'm')->advance);
}

// Lines of a label at font size 20 in a 400x200 box.
struct LinesCase {
  const char* name;
  const char* text;
  bool wrap;
  // Zero makes the test work out a width from the font, for cases whose break must not depend on
  // exact metrics.
  float boxWidth;
  // Break characters are left out: the newline, the carriage return and the space a wrap breaks
  // at. "the quick brown fox" has 19 characters but gives two lines of 9. A trailing newline still
  // opens a last, empty line.
  std::vector<std::string> lines;   // The text of each line as laid out
};
// googletest finds this through argument-dependent lookup and names the case in failure output
// instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

const LinesCase kLinesCases[] = {
    {"OneLine", "Kills: 3/25", false, 400, {"Kills: 3/25"}},
    {"TwoLinesAtNewline", "EXP +10\nFund +5 $", false, 400, {"EXP +10", "Fund +5 $"}},
    {"ThreeLinesOfTheCountdown", "Prepare to fight...\nBegins at 7 seconds.\n", false, 400,
     {"Prepare to fight...", "Begins at 7 seconds.", ""}},
    {"EmptyLineBetween", "a\n\nb", false, 400, {"a", "", "b"}},
    {"CarriageReturnIgnored", "one\r\ntwo", false, 400, {"one", "two"}},
    {"NoWrapOverflows", "the quick brown fox jumps over the lazy dog", false, 100,
     {"the quick brown fox jumps over the lazy dog"}},
    {"WrapBreaksAtSpaces", "the quick brown fox", true, 0, {"the quick", "brown fox"}},   // 0: the box fits either half
    {"WrapKeepsALongWordWhole", "supercalifragilistic ok", true, 50, {"supercalifragilistic", "ok"}},
    {"WrapWithinParagraphs", "the quick brown fox\nthe quick", true, 0, {"the quick", "brown fox", "the quick"}},
};

class TextLinesTest : public EngineTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(TextLinesTest, BreaksIntoTheExpectedLines) {
  const LinesCase& c = GetParam();
  TextSettings s = sized(20);
  s.wordWrap = c.wrap;
  // The wider half plus one pixel of slack: "the quick" and "brown fox" each fit, while "the quick
  // brown" does not, so the wrap can only fall in the middle.
  const float box =
      c.boxWidth > 0 ? c.boxWidth : std::max(singleLineWidth("the quick", 20), singleLineWidth("brown fox", 20)) + 1.0f;
  const TextLayout l = layoutText(font(), c.text, s, {box, 200});
  // Fatal, because the loop below indexes l.lines by the expected count.
  ASSERT_EQ(l.lines.size(), c.lines.size());
  float widest = 0.0f;
  int glyphs = 0;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const TextLine& line = l.lines[i];
    // Comparing with a byte count works only because the case texts are plain ASCII; characters
    // counts decoded characters, not bytes.
    EXPECT_EQ(line.characters, static_cast<int>(c.lines[i].size())) << i;
    EXPECT_NEAR(line.width, singleLineWidth(c.lines[i], 20), 1e-3f) << i;
    // A single word wider than the box is kept whole and may overflow, so only lines with a space,
    // which could have been broken, are held to the box.
    if (c.wrap && c.lines[i].find(' ') != std::string::npos) {
      EXPECT_LE(line.width, box) << i;
    }
    int visible = 0;
    for (char ch : c.lines[i]) visible += ch != ' ' ? 1 : 0;
    EXPECT_EQ(line.glyphCount, visible) << i;
    // Lines own consecutive runs of the glyph array, and spaces add no glyph. For "the quick" and
    // "brown fox" the second line starts at glyph 8 and the total is 16.
    EXPECT_EQ(line.firstGlyph, glyphs) << i;
    glyphs += line.glyphCount;
    widest = std::max(widest, line.width);
    if (i > 0) {
      EXPECT_NEAR(l.lines[i - 1].baseline - line.baseline, l.lineHeight, 1e-3f);
    }
  }
  EXPECT_EQ(static_cast<int>(l.glyphs.size()), glyphs);
  EXPECT_NEAR(l.size.x, widest, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLinesTest, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where two lines sit in a 400x200 box for each alignment.
struct AlignCase {
  const char* name;
  HorizontalAlign h;
  VerticalAlign v;
  float lineOffset;    // Expected offsetX of a line of width w: k * (400 - w)
  int verticalMode;    // 0 top, 1 middle, 2 bottom
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

const AlignCase kAlignCases[] = {
    {"UpperLeft", HorizontalAlign::Left, VerticalAlign::Top, 0.0f, 0},
    {"MiddleCentre", HorizontalAlign::Center, VerticalAlign::Middle, 0.5f, 1},
    {"LowerRight", HorizontalAlign::Right, VerticalAlign::Bottom, 1.0f, 2},
    {"UpperRight", HorizontalAlign::Right, VerticalAlign::Top, 1.0f, 0},
    {"LowerCentre", HorizontalAlign::Center, VerticalAlign::Bottom, 0.5f, 2},
};

class TextAlignTest : public EngineTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignTest, OffsetsEachLineAndTheBlock) {
  const AlignCase& c = GetParam();
  const float size = 24.0f;
  const TextLayout l = layoutText(font(), "EXP +120\nFund +35 $", sized(size, c.h, c.v), {400, 200});
  ASSERT_EQ(l.lines.size(), 2u);
  for (const TextLine& line : l.lines) EXPECT_NEAR(line.offsetX, c.lineOffset * (400.0f - line.width), 1e-3f);
  EXPECT_NE(l.lines[0].width, l.lines[1].width);   // So centring is seen to be per line

  // Font metrics are given at the bake size, so they are scaled to the label's size before being
  // added to a baseline.
  const float scale = size / font().bakeSize();
  const float top = l.lines[0].baseline + font().ascent() * scale;            // Top of the block
  // The descent is negative, so adding it moves below the last baseline.
  const float bottom = l.lines[1].baseline + font().descent() * scale;        // Bottom of the block
  EXPECT_NEAR(top - bottom, l.size.y, 1e-3f);
  switch (c.verticalMode) {
    case 0: EXPECT_NEAR(top, 200.0f, 1e-3f); break;
    // The margin above is 200 - top and the one below is bottom; they are equal exactly when top +
    // bottom is 200.
    case 1: EXPECT_NEAR(top + bottom, 200.0f, 1e-3f); break;   // Centred: equal margins
    case 2: EXPECT_NEAR(bottom, 0.0f, 1e-3f); break;
  }
  // Glyphs sit on their line, to the right of the line's start.
  for (const TextGlyph& g : l.glyphs) EXPECT_GE(g.rect.x, l.lines[static_cast<std::size_t>(g.line)].offsetX - 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignTest, ::testing::ValuesIn(kAlignCases),
                         [](const auto& info) { return std::string(info.param.name); });

using TextLayoutTest = EngineTest;

TEST_F(TextLayoutTest, SizeAndSpacingScaleTheLayout) {
  const TextLayout small = layoutText(font(), "HP: 72.5\nX 3", sized(10), {0, 0});
  const TextLayout big = layoutText(font(), "HP: 72.5\nX 3", sized(30), {0, 0});
  EXPECT_NEAR(big.size.x, small.size.x * 3.0f, 1e-3f);
  EXPECT_NEAR(big.lineHeight, small.lineHeight * 3.0f, 1e-3f);
  TextSettings spaced = sized(10);
  spaced.lineSpacing = 2.0f;
  const TextLayout loose = layoutText(font(), "HP: 72.5\nX 3", spaced, {0, 0});
  EXPECT_NEAR(loose.lineHeight, small.lineHeight * 2.0f, 1e-3f);
  // Spacing stretches only the distance between baselines. Two lines have one such gap, so
  // doubling it adds one line height to the block, not two.
  EXPECT_NEAR(loose.size.y - small.size.y, small.lineHeight, 1e-3f);
  // Empty text gives no lines at all, unlike an empty line next to a newline, which is counted.
  EXPECT_TRUE(layoutText(font(), "", sized(10), {100, 100}).lines.empty());
}

TEST_F(TextLayoutTest, UnknownCharactersTakeTheFallbackGlyph) {
  // The literal is split because the 'b' would otherwise be read as another hex digit of the
  // escape before it. The three CJK bytes decode to one character, and 0xff, never valid in UTF-8,
  // counts as one more: four in all.
  const TextLayout l = layoutText(font(), "a\xe4\xb8\xad" "b\xff", sized(20), {0, 0});   // CJK, then a bad byte
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0].characters, 4);
  EXPECT_NEAR(l.lines[0].width, singleLineWidth("a?b?", 20), 1e-3f);
}

TEST_F(UiTest, LabelDrawsOneQuadPerVisibleGlyphInsideItsRect) {
  GameObject* canvas = makeCanvas();
  auto* label = makeElement("Label", canvas, {100, 100, 300, 100})->addComponent<Text>();
  label->text = "Kills: 12\nX 4";
  label->fontSize = 30;
  label->horizontal = HorizontalAlign::Center;
  label->vertical = VerticalAlign::Middle;
  label->color = {1, 1, 0, 1};
  frame();
  const DrawList2D& list = frameDrawList2D();
  // Four vertices per visible glyph, 8 + 2 glyphs; spaces and the newline draw nothing.
  EXPECT_EQ(list.vertices.size(), 4u * 10u);   // "Kills:12" and "X4"
  ASSERT_FALSE(list.commands.empty());
  EXPECT_EQ(list.commands[0].texture, defaultFont(FontStyle::Normal)->texture());
  for (const Vertex2D& v : list.vertices) {
    EXPECT_GE(v.position.x, 100.0f);
    EXPECT_LE(v.position.x, 400.0f);
    EXPECT_GE(v.position.y, 100.0f);
    EXPECT_LE(v.position.y, 200.0f);
    EXPECT_EQ(v.color, (Color{1, 1, 0, 1}));
  }
  EXPECT_FALSE(ui.isPointerOverUi({250, 150}));   // Labels let presses through by default
}

TEST_F(UiTest, MissingFontWarnsOnceAndDrawsNothing) {
  setDefaultFontFile(FontStyle::Bold, "/nonexistent/NoSuchFont.ttf");
  auto* label = makeElement("Label", makeCanvas(), {0, 0, 300, 100})->addComponent<Text>();
  label->text = "SURVIVE";
  label->fontStyle = FontStyle::Bold;
  // The warning count may already be above zero, so the test measures the difference.
  const int before = log::warningCount();
  // Several frames, so that a warning repeated on each draw would show up in the count.
  frames(5);
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_TRUE(frameDrawList2D().vertices.empty());
  EXPECT_TRUE(label->layout({300, 100}).lines.empty());
  // Puts a working bold file back, and shows that a failed load is not final: the next frame draws
  // the seven letters of "SURVIVE".
  setDefaultFontFile(FontStyle::Bold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  frame();
  EXPECT_EQ(frameDrawList2D().vertices.size(), 4u * 7u);
}

}  // namespace
}  // namespace ob::test

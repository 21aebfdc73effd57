// Text labels: fonts baked into an atlas with stb_truetype, a layout function, and the Text element.
//
// Fonts. The two faces of the game are DejaVu Sans and DejaVu Sans Bold
// (/usr/share/fonts/truetype/dejavu, Debian package fonts-dejavu-core). Each is baked once, on
// first use, for printable ASCII and Latin-1 into one RGBA texture (white, coverage in alpha)
// in the shared registry (draw2d.h). A missing font file gives one warning; text in that face
// then lays out and draws nothing. Characters outside the atlas draw as '?'.
//
// Layout. layoutText() turns a string into positioned glyph quads inside a box, with no drawing,
// so tests and widgets can measure text. Font sizes are in canvas units per em. Lines break at
// '\n' and, with word wrap, before a word that would cross the box's right edge (a word longer
// than the box stays whole and overflows). Text is never clipped.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/draw2d.h"
#include "platform/core/math.h"
#include "platform/ui/image.h"

namespace ob {

enum class FontStyle { Normal, Bold };
enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct GlyphInfo {
  Rect uv;            // In the atlas: top-left corner and size, 0..1
  Vec2 offset;        // From the pen on the baseline to the quad's lower left, pixels at the bake size (y up)
  Vec2 size;          // Quad size, pixels at the bake size
  float advance = 0;  // Pen movement, pixels at the bake size
};

class Font {
 public:
  // Bake a TrueType file at bakeSize pixels per em (8..256). Null, with one warning, when the
  // file cannot be read or is not a font.
  static std::unique_ptr<Font> load(const std::string& path, float bakeSize = 48.0f);
  ~Font();

  float bakeSize() const { return bakeSize_; }       // Pixels per em of the atlas
  float ascent() const { return ascent_; }           // Above the baseline, pixels at the bake size
  float descent() const { return descent_; }         // Below the baseline (negative), pixels at the bake size
  float lineGap() const { return lineGap_; }
  float lineHeight() const { return ascent_ - descent_ + lineGap_; }   // Baseline to baseline
  const GlyphInfo* glyph(char32_t codepoint) const;  // Null when not in the atlas
  const GlyphInfo& glyphOrFallback(char32_t codepoint) const;   // '?' for what the atlas lacks
  TextureId texture() const { return texture_; }

 private:
  Font() = default;
  float bakeSize_ = 0.0f;
  float ascent_ = 0.0f;
  float descent_ = 0.0f;
  float lineGap_ = 0.0f;
  std::vector<GlyphInfo> glyphs_;   // By codepoint - kFirstCodepoint
  TextureId texture_ = 0;
};

// The game's font of that style, loaded on first use; null when its file is missing.
const Font* defaultFont(FontStyle style);
// Point a style at another file (tests, tools); the next defaultFont() call loads it.
void setDefaultFontFile(FontStyle style, std::string path);

struct TextSettings {
  float fontSize = 14.0f;                        // Canvas units per em, > 0
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  bool wordWrap = false;                         // Break lines at spaces to fit the box width
  float lineSpacing = 1.0f;                      // Multiplies the font's line height
  bool operator==(const TextSettings&) const = default;
};

struct TextGlyph {
  Rect rect;          // Canvas units, from the box's lower left
  Rect uv;            // In the font atlas
  int line = 0;
};

struct TextLine {
  int firstGlyph = 0;      // Index into TextLayout::glyphs
  int glyphCount = 0;      // Drawn glyphs (spaces draw none)
  int characters = 0;      // Characters on the line, spaces included, trailing wrap spaces dropped
  float width = 0.0f;      // Sum of advances without trailing spaces, canvas units
  float offsetX = 0.0f;    // Left of the line from the box's left (alignment)
  float baseline = 0.0f;   // From the box's bottom
};

struct TextLayout {
  std::vector<TextGlyph> glyphs;
  std::vector<TextLine> lines;
  Vec2 size;               // Widest line and height from the first line's ascent to the last's descent
  float lineHeight = 0.0f; // Baseline to baseline, canvas units
};

// Lay out utf8 text in a box of boxSize canvas units (its height only matters for vertical
// alignment; a box width of 0 disables word wrap).
TextLayout layoutText(const Font& font, std::string_view utf8, const TextSettings& settings, Vec2 boxSize);

// A text label. Not a raycast target unless asked, so a label over a button lets presses through.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 14.0f;                        // Canvas units per em, > 0
  FontStyle fontStyle = FontStyle::Normal;
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  bool wordWrap = false;
  float lineSpacing = 1.0f;

  TextSettings settings() const { return {fontSize, horizontal, vertical, wordWrap, lineSpacing}; }
  const TextLayout& layout(Vec2 boxSize) const;  // Cached until the text, settings or box change
  Vec2 preferredSize() const;                    // The text's own size, no wrapping (canvas units)
  void draw(DrawList2D& list, Rect rect, const Affine2& toScreen) const override;

 private:
  struct Cache {
    std::string text;
    TextSettings settings;
    Vec2 box;
    const Font* font = nullptr;
    bool valid = false;
    TextLayout layout;
  };
  mutable Cache cache_;
};

}  // namespace ob

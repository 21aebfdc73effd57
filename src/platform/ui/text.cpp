/*
 * Bakes TrueType files into glyph atlases and lays UTF-8 strings out as textured quads. Font::load
 * stores metrics in pixels at the bake size, and layoutText scales them to the requested size. The
 * two default faces are loaded on first request and looked up again for each layout and draw.
 * Text::draw takes glyph positions from a cached layout and adds the element's position and screen
 * mapping. A face that fails to load is a null pointer, and its text draws nothing.
 */
#include "platform/ui/text.h"

#include <fstream>
#include <iterator>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace ob {
namespace {

// The atlas holds printable ASCII and Latin-1; the C1 controls between them are left out.
constexpr char32_t kFirstCodepoint = 32;
constexpr char32_t kLastCodepoint = 255;
constexpr char32_t kGap[2] = {127, 160};   // [127, 160) is not baked

bool inAtlas(char32_t cp) { return cp >= kFirstCodepoint && cp <= kLastCodepoint && (cp < kGap[0] || cp >= kGap[1]); }

// Decode one UTF-8 sequence at text[i], moving i past it. Bad bytes read as U+FFFD.
char32_t nextCodepoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) { ++i; return b0; }
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
  else { ++i; return 0xFFFD; }
  // A sequence cut off by the end of the text consumes what is left and yields a single U+FFFD.
  if (i + extra >= text.size()) { i = text.size(); return 0xFFFD; }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + k);
    // Decoding resumes at the offending byte, which may start a character of its own: 0xC3
    // followed by 'A' gives U+FFFD and then 'A'.
    if ((b & 0xC0) != 0x80) { i += k; return 0xFFFD; }
    // Each continuation byte adds six bits: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(nextCodepoint(text, i));
  return out;
}

struct DefaultFonts {
  std::string path[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  std::unique_ptr<Font> font[2];
  bool tried[2] = {false, false};
};

DefaultFonts& defaults() { return detail::engineState<DefaultFonts>(); }

}  // namespace

// ---- Font ----

Font::~Font() {
  // The texture can only be handed back while an engine exists, so a font destroyed after it skips
  // this.
  if (texture_ != 0 && Engine::currentOrNull()) unregisterTexture(texture_);
}

std::unique_ptr<Font> Font::load(const std::string& path, float bakeSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::warning("font: cannot read %s; text in this face draws nothing", path.c_str());
    return nullptr;
  }
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info{};
  // An empty file must not reach the parser, so it takes the same -1 path as unrecognised data.
  const int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
    log::warning("font: %s is not a TrueType font; text in this face draws nothing", path.c_str());
    return nullptr;
  }
  bakeSize = clamp(bakeSize, 8.0f, 256.0f);

  const int count = static_cast<int>(kLastCodepoint - kFirstCodepoint + 1);
  std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(count));
  stbtt_pack_range ranges[2] = {};
  // STBTT_POINT_SIZE makes the size mean the em square rather than ascent to descent. The vertical
  // metrics below use the em scale too, and the two must agree.
  ranges[0].font_size = STBTT_POINT_SIZE(bakeSize);
  ranges[0].first_unicode_codepoint_in_range = static_cast<int>(kFirstCodepoint);
  ranges[0].num_chars = static_cast<int>(kGap[0] - kFirstCodepoint);
  ranges[0].chardata_for_range = packed.data();
  ranges[1].font_size = STBTT_POINT_SIZE(bakeSize);
  ranges[1].first_unicode_codepoint_in_range = static_cast<int>(kGap[1]);
  ranges[1].num_chars = static_cast<int>(kLastCodepoint - kGap[1] + 1);
  // The second range starts at slot 128 (160 - 32), so a glyph's slot is its code minus 32. Slots
  // 95 to 127 belong to the gap and stay zeroed.
  ranges[1].chardata_for_range = packed.data() + (kGap[1] - kFirstCodepoint);

  int side = 256;
  std::vector<unsigned char> coverage;
  // Tries 256, 512 and so on up to 4096 until both ranges fit. The coverage buffer is cleared on
  // each try because a failed one may have drawn part of the glyphs.
  for (;; side *= 2) {
    coverage.assign(static_cast<std::size_t>(side) * side, 0);
    stbtt_pack_context pc{};
    if (!stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 1, nullptr)) {
      log::warning("font: cannot start packing %s", path.c_str());
      return nullptr;
    }
    const int ok = stbtt_PackFontRanges(&pc, data.data(), offset, ranges, 2);
    // Ends the packing context before the result is checked, so failed tries release their memory
    // too.
    stbtt_PackEnd(&pc);
    if (ok) break;
    if (side >= 4096) {
      log::warning("font: %s does not fit a %dx%d atlas at %.0f px", path.c_str(), side, side, bakeSize);
      return nullptr;
    }
  }

  std::unique_ptr<Font> font(new Font());
  font->bakeSize_ = bakeSize;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, bakeSize);
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  font->ascent_ = static_cast<float>(ascent) * scale;
  font->descent_ = static_cast<float>(descent) * scale;
  font->lineGap_ = static_cast<float>(lineGap) * scale;

  font->glyphs_.resize(static_cast<std::size_t>(count));
  const float inv = 1.0f / static_cast<float>(side);
  for (int k = 0; k < count; ++k) {
    const stbtt_packedchar& p = packed[static_cast<std::size_t>(k)];
    GlyphInfo& g = font->glyphs_[static_cast<std::size_t>(k)];
    g.uv = {p.x0 * inv, p.y0 * inv, (p.x1 - p.x0) * inv, (p.y1 - p.y0) * inv};
    // The packer measures y downwards from the baseline, while layout measures it upwards. With
    // yoff -20 and yoff2 4, the lower edge sits at -4 and the height is 24.
    g.offset = {p.xoff, -p.yoff2};
    g.size = {p.xoff2 - p.xoff, p.yoff2 - p.yoff};
    g.advance = p.xadvance;
  }

  Image2D image;
  image.width = side;
  image.height = side;
  image.rgba.resize(coverage.size() * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    // White pixels with the coverage in alpha let the draw colour alone decide the text's colour.
    image.rgba[i * 4 + 0] = 255;
    image.rgba[i * 4 + 1] = 255;
    image.rgba[i * 4 + 2] = 255;
    image.rgba[i * 4 + 3] = coverage[i];
  }
  font->texture_ = registerTexture(std::move(image), TextureLifetime::Engine);
  return font;
}

const GlyphInfo* Font::glyph(char32_t cp) const {
  if (!inAtlas(cp)) return nullptr;
  return &glyphs_[static_cast<std::size_t>(cp - kFirstCodepoint)];
}

// Characters outside the atlas, including the decoder's U+FFFD, show as '?'. The returned
// reference points into this font and lives no longer than it.
const GlyphInfo& Font::glyphOrFallback(char32_t cp) const {
  const GlyphInfo* g = glyph(cp);
  return g ? *g : glyphs_[static_cast<std::size_t>(U'?' - kFirstCodepoint)];
}

const Font* defaultFont(FontStyle style) {
  DefaultFonts& d = defaults();
  const int i = style == FontStyle::Bold ? 1 : 0;
  if (!d.tried[i]) {
    // Set before loading, so an unreadable file is tried and warned about once, not on every draw.
    d.tried[i] = true;
    d.font[i] = Font::load(d.path[i]);
  }
  return d.font[i].get();
}

void setDefaultFontFile(FontStyle style, std::string path) {
  DefaultFonts& d = defaults();
  const int i = style == FontStyle::Bold ? 1 : 0;
  d.path[i] = std::move(path);
  // Destroys the loaded face, so pointers that defaultFont returned for this style become invalid.
  // The new file is read at the next defaultFont call.
  d.font[i].reset();
  d.tried[i] = false;
}

// ---- Layout ----

TextLayout layoutText(const Font& font, std::string_view utf8, const TextSettings& s, Vec2 box) {
  TextLayout out;
  // Converts bake pixels to the requested size: fontSize 24 on a face baked at 48 gives 0.5. A
  // negative size counts as 0.
  const float scale = (s.fontSize > 0.0f ? s.fontSize : 0.0f) / font.bakeSize();
  out.lineHeight = font.lineHeight() * scale * s.lineSpacing;
  const float ascent = font.ascent() * scale;
  const float descent = font.descent() * scale;
  const bool wrap = s.wordWrap && box.x > 0.0f;
  const std::u32string text = decode(utf8);
  // Past this point there is at least one line, which the spans.size() - 1 below relies on.
  if (text.empty()) return out;

  const auto advance = [&](char32_t cp) { return font.glyphOrFallback(cp).advance * scale; };
  // Width of [from, to), leaving out trailing spaces.
  const auto widthOf = [&](std::size_t from, std::size_t to) {
    while (to > from && text[to - 1] == U' ') --to;
    float w = 0.0f;
    for (std::size_t k = from; k < to; ++k) w += advance(text[k]);
    return w;
  };

  // Break into lines: [begin, end) ranges of characters.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Span> spans;
  std::size_t lineStart = 0;
  std::size_t lastSpace = std::u32string::npos;   // Last space on the current line
  float width = 0.0f;
  // Runs one step past the last character so that the end of the text closes the last line as a
  // newline does. Text ending in a newline therefore gets a final empty line.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == U'\n') {
      std::size_t end = k;
      if (end > lineStart && text[end - 1] == U'\r') --end;
      spans.push_back({lineStart, end});
      lineStart = k + 1;
      lastSpace = std::u32string::npos;
      width = 0.0f;
      continue;
    }
    const char32_t cp = text[k];
    const float a = advance(cp);
    // Breaks at the last space once a character would cross the box edge. A space never triggers a
    // break, and a word with no space before it on its line runs past the edge. With 10 unit
    // characters and a box of 50, "abc defg" breaks when 'e' would reach 60, leaving "abc" and
    // "defg".
    if (wrap && cp != U' ' && width + a > box.x && lastSpace != std::u32string::npos) {
      std::size_t end = lastSpace;
      while (end > lineStart && text[end - 1] == U' ') --end;
      spans.push_back({lineStart, end});
      lineStart = lastSpace + 1;
      lastSpace = std::u32string::npos;
      width = 0.0f;
      // The start of the current word moves to the new line, so its width is measured again; in
      // that example 'd' gives 10 before 'e' is added.
      for (std::size_t j = lineStart; j < k; ++j) width += advance(text[j]);
    }
    width += a;
    if (cp == U' ') lastSpace = k;
  }

  // Descent is negative below the baseline, so ascent - descent is the height of one line. Three
  // lines with line height 20, ascent 15 and descent -5 take 2 * 20 + 20 = 60.
  const float blockHeight = static_cast<float>(spans.size() - 1) * out.lineHeight + (ascent - descent);
  float top = box.y;
  // y grows up from the bottom of the box and top is the block's upper edge. A block of 60 in a
  // box of 100 gets top 80, leaving 20 above and below.
  if (s.vertical == VerticalAlign::Middle) top = (box.y + blockHeight) * 0.5f;
  if (s.vertical == VerticalAlign::Bottom) top = blockHeight;
  const float alignFactor = s.horizontal == HorizontalAlign::Left ? 0.0f : (s.horizontal == HorizontalAlign::Center ? 0.5f : 1.0f);

  for (std::size_t li = 0; li < spans.size(); ++li) {
    const std::size_t end = spans[li].end;
    TextLine line;
    line.firstGlyph = static_cast<int>(out.glyphs.size());
    line.characters = static_cast<int>(end - spans[li].begin);
    line.width = widthOf(spans[li].begin, end);
    // A 60 wide line centred in 100 starts at 20. A line wider than the box gets a negative offset
    // when centred or right aligned.
    line.offsetX = (box.x - line.width) * alignFactor;
    line.baseline = top - ascent - static_cast<float>(li) * out.lineHeight;
    float pen = line.offsetX;
    for (std::size_t k = spans[li].begin; k < end; ++k) {
      const GlyphInfo& g = font.glyphOrFallback(text[k]);
      // Spaces and glyphs without a picture add no quad but still move the pen, so glyphCount can
      // be smaller than characters.
      if (text[k] != U' ' && g.size.x > 0.0f && g.size.y > 0.0f) {
        TextGlyph tg;
        tg.rect = {pen + g.offset.x * scale, line.baseline + g.offset.y * scale, g.size.x * scale, g.size.y * scale};
        tg.uv = g.uv;
        tg.line = static_cast<int>(li);
        out.glyphs.push_back(tg);
      }
      pen += g.advance * scale;
    }
    line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
    out.size.x = std::max(out.size.x, line.width);
    out.lines.push_back(line);
  }
  out.size.y = blockHeight;
  return out;
}

// ---- Text element ----

const TextLayout& Text::layout(Vec2 box) const {
  const Font* font = defaultFont(fontStyle);
  const TextSettings s = settings();
  // Everything the layout depends on is part of the key, including the font pointer, so an
  // unchanged text is laid out once. The returned reference shows new contents after a later call
  // with other inputs.
  if (!cache_.valid || cache_.font != font || cache_.text != text || !(cache_.settings == s) || !(cache_.box == box)) {
    cache_.text = text;
    cache_.settings = s;
    cache_.box = box;
    cache_.font = font;
    cache_.layout = font ? layoutText(*font, text, s, box) : TextLayout{};
    cache_.valid = true;
  }
  return cache_.layout;
}

Vec2 Text::preferredSize() const {
  const Font* font = defaultFont(fontStyle);
  if (!font) return {};
  TextSettings s = settings();
  // With wrapping off only newlines break lines, so the result is the text's natural size. Calling
  // layoutText directly leaves the cached layout in place.
  s.wordWrap = false;
  return layoutText(*font, text, s, {0.0f, 0.0f}).size;
}

void Text::draw(DrawList2D& list, Rect rect, const Affine2& toScreen) const {
  const Color c = drawColor();
  if (c.a <= 0.0f || text.empty()) return;
  const Font* font = defaultFont(fontStyle);
  if (!font) return;
  // Only the rectangle's size enters the layout, so moving or scaling the element reuses the
  // cached glyphs.
  const TextLayout& l = layout({rect.width, rect.height});
  for (const TextGlyph& g : l.glyphs) {
    const Rect local{rect.x + g.rect.x, rect.y + g.rect.y, g.rect.width, g.rect.height};
    const Rect screen = toScreen.apply(local);
    // The two coordinate pairs are the top left and bottom right of the glyph in the atlas.
    list.addQuad(screen, {g.uv.x, g.uv.y}, {g.uv.x + g.uv.width, g.uv.y + g.uv.height}, c, font->texture());
  }
}

}  // namespace ob

#include "platform/core/draw2d.h"

#include <map>

namespace ob {
namespace {

struct TextureEntry {
  Image2D image;
  int version = 1;
};

std::map<TextureId, TextureEntry>& registry() {
  static std::map<TextureId, TextureEntry> r = [] {
    std::map<TextureId, TextureEntry> m;
    m[0] = TextureEntry{Image2D{1, 1, {255, 255, 255, 255}}, 1};
    return m;
  }();
  return r;
}

}  // namespace

TextureId registerTexture(Image2D image) {
  auto& r = registry();
  const TextureId id = r.rbegin()->first + 1;
  r[id] = TextureEntry{std::move(image), 1};
  return id;
}

void updateTexture(TextureId id, Image2D image) {
  auto& r = registry();
  auto it = r.find(id);
  if (it == r.end() || id == 0) return;
  it->second.image = std::move(image);
  it->second.version++;
}

const Image2D* textureImage(TextureId id) {
  auto& r = registry();
  auto it = r.find(id);
  return it == r.end() ? nullptr : &it->second.image;
}

int textureVersion(TextureId id) {
  auto& r = registry();
  auto it = r.find(id);
  return it == r.end() ? 0 : it->second.version;
}

void DrawList2D::addQuad(Rect rect, Vec2 uv0, Vec2 uv1, Color color, TextureId texture) {
  const Vec2 corners[4] = {{rect.x, rect.y}, {rect.x + rect.width, rect.y},
                           {rect.x + rect.width, rect.y + rect.height}, {rect.x, rect.y + rect.height}};
  // Screen y grows upward while image v grows downward.
  const Vec2 uvs[4] = {{uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}, {uv0.x, uv0.y}};
  addQuad(corners, uvs, color, texture);
}

void DrawList2D::addQuad(const Vec2 corners[4], const Vec2 uvs[4], Color color, TextureId texture) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
  const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  if (commands.empty() || commands.back().texture != texture || commands.back().clip.width != 0.0f)
    commands.push_back({texture, first, 0, {}});
  commands.back().indexCount += 6;
}

DrawList2D& frameDrawList2D() {
  static DrawList2D list;
  return list;
}

}  // namespace ob

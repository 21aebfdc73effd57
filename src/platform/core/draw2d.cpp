/*
 * Keeps images under integer ids and collects the textured quads of a frame into vertices, indices
 * and draw commands. Both the registry and the frame's list live in the engine state, so they
 * belong to the running engine. An image can be registered with only its size and a function that
 * draws it; textureImage runs that function on the first request. Versions count replacements, so
 * a holder of an older copy can tell that it is stale.
 */
#include "platform/core/draw2d.h"

#include <map>
#include <string>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {

struct TextureEntry {
  Image2D image;
  int version = 1;
  TextureLifetime lifetime = TextureLifetime::Scene;
  std::function<Image2D()> make;   // Set until a picture drawn on first use is drawn
};

struct TextureRegistry {
  // Id 0 is present from the start with engine lifetime, so a scene release leaves it in place.
  std::map<TextureId, TextureEntry> entries{{0, TextureEntry{Image2D{1, 1, {255, 255, 255, 255}}, 1, TextureLifetime::Engine, {}}}};
  // Only counts up, so a stale id finds nothing rather than a newer picture.
  TextureId next = 1;
  // std::less<> allows lookups by string_view without building a string.
  std::map<std::string, TextureId, std::less<>> shared;   // sharedTexture's names
};

std::map<TextureId, TextureEntry>& registry() { return detail::engineState<TextureRegistry>().entries; }

}  // namespace

TextureId registerTexture(Image2D image, TextureLifetime lifetime) {
  TextureRegistry& r = detail::engineState<TextureRegistry>();
  const TextureId id = r.next++;
  r.entries[id] = TextureEntry{std::move(image), 1, lifetime, {}};
  return id;
}

void unregisterTexture(TextureId id) {
  if (id == 0) return;
  TextureRegistry& r = detail::engineState<TextureRegistry>();
  r.entries.erase(id);
  // The names must go too, or sharedTexture would keep handing out the erased id. After this the
  // next request makes the picture again.
  std::erase_if(r.shared, [id](const auto& named) { return named.second == id; });
}

TextureId sharedTexture(std::string_view name, const std::function<Image2D()>& make) {
  TextureRegistry& r = detail::engineState<TextureRegistry>();
  if (auto it = r.shared.find(name); it != r.shared.end()) return it->second;
  const TextureId id = registerTexture(make(), TextureLifetime::Engine);
  r.shared.emplace(std::string(name), id);
  return id;
}

TextureId sharedTexture(std::string_view name, int width, int height, std::function<Image2D()> make) {
  TextureRegistry& r = detail::engineState<TextureRegistry>();
  if (auto it = r.shared.find(name); it != r.shared.end()) return it->second;
  // Registers the size with no pixels, so textureSize can answer, and layout can be done, before
  // anything is drawn.
  const TextureId id = registerTexture(Image2D{width, height, {}}, TextureLifetime::Engine);
  r.entries[id].make = std::move(make);
  r.shared.emplace(std::string(name), id);
  return id;
}

namespace detail {
void releaseSceneTextures() {
  // The shared names need no cleanup here, since both sharedTexture forms register for the engine.
  std::erase_if(registry(), [](const auto& e) { return e.second.lifetime == TextureLifetime::Scene; });
}
int registeredTextureCount() { return static_cast<int>(registry().size()); }
}  // namespace detail

void updateTexture(TextureId id, Image2D image) {
  auto& r = registry();
  auto it = r.find(id);
  // Id 0 is refused because untextured quads depend on it staying white.
  if (it == r.end() || id == 0) return;
  it->second.image = std::move(image);
  it->second.version++;
}

const Image2D* textureImage(TextureId id) {
  auto& r = registry();
  auto it = r.find(id);
  if (it == r.end()) return nullptr;
  TextureEntry& e = it->second;
  if (e.make) {
    // Taken out of the entry before the call, so the function runs once and what it captured is
    // freed afterwards. The reference e stays valid if make() registers other textures, because
    // inserting into a std::map doesn't move its entries.
    const std::function<Image2D()> make = std::move(e.make);
    e.make = nullptr;
    Image2D made = make();
    if (made.width != e.image.width || made.height != e.image.height ||
        made.rgba.size() != static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.height) * 4u)
      log::warning("draw2d: a picture drawn on first use is %dx%d, not the %dx%d it was registered at", made.width,
                   made.height, e.image.width, e.image.height);
    // The picture is kept even after a size warning, and textureSize reports its real size from
    // then on.
    e.image = std::move(made);
  }
  return &e.image;
}

TextureSize textureSize(TextureId id) {
  auto& r = registry();
  auto it = r.find(id);
  return it == r.end() ? TextureSize{} : TextureSize{it->second.image.width, it->second.image.height};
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
  // Indices count from the start of the whole list: the second quad has base 4 and adds 4, 5, 6
  // and 4, 6, 7, two triangles sharing a diagonal.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
  const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  // Only the last command can be extended, since merging with an earlier one would change the
  // drawing order. Quads with textures 1, 1, 2, 1 make three commands, the first with 12 indices.
  // A clipped command is not extended, as its clip would cut the new quad.
  if (commands.empty() || commands.back().texture != texture || commands.back().clip.width != 0.0f)
    commands.push_back({texture, first, 0, {}});
  commands.back().indexCount += 6;
}

DrawList2D& frameDrawList2D() { return detail::engineState<DrawList2D>(); }

}  // namespace ob

// What the interface hands to the renderer each frame, and the textures both share.
//
// The interface (platform/ui) fills a DrawList2D in screen pixels (origin lower left) during
// onDraw; the renderer (platform/render) draws it over the 3D frame in order. Textures are RGBA8
// images kept in the running engine's registry; id 0 is a 1x1 white texture, so untextured quads
// use it. Ids are never reused within an engine.
//
// A texture registered for the scene (the default) is released at the next scene load (when the
// scene it was made in unloads, or, if it was made before any scene, when the first one loads), so
// a scene loaded again and again holds no more textures than one load. One registered for the
// engine lives until it is unregistered or the engine ends (fonts, shared effect textures).
// A picture made in code that every build of a scene uses again is kept under a name with
// sharedTexture: an id cached past the scene it was registered in would name a released texture
// (drawn as plain white) or, in another engine, someone else's. Given its size, a shared texture
// is drawn only when its pixels are first asked for (textureImage: the renderer, on the first
// frame that shows it), so a scene's pop-ups cost nothing until they open.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ob {

using TextureId = int;   // 0: plain white

struct Image2D {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;   // width * height * 4 bytes, first row at the top
};

enum class TextureLifetime { Scene, Engine };

TextureId registerTexture(Image2D image, TextureLifetime lifetime = TextureLifetime::Scene);   // Returns its id (>= 1)
void unregisterTexture(TextureId id);              // Forget it now (0 and unknown ids: nothing)
// The running engine's texture under this name: made by make() and registered for the engine the
// first time the name is asked for, the same id every time after.
TextureId sharedTexture(std::string_view name, const std::function<Image2D()>& make);
// The same, made only when textureImage first asks for it; make() must answer an image of that
// size, and must not lean on anything that goes before then (it keeps copies of what it needs).
TextureId sharedTexture(std::string_view name, int width, int height, std::function<Image2D()> make);
void updateTexture(TextureId id, Image2D image);   // Replace the pixels (the renderer re-uploads)
const Image2D* textureImage(TextureId id);         // Null for an unknown id; draws one not made yet
struct TextureSize {
  int width = 0;
  int height = 0;
};
TextureSize textureSize(TextureId id);             // Without drawing it; 0 x 0 for an unknown id
int textureVersion(TextureId id);                  // Grows on every update; 0 for unknown

struct Vertex2D {
  Vec2 position;     // Screen pixels, origin lower left
  Vec2 uv;           // Texture coordinates, (0,0) top left of the image
  Color color;
};

struct DrawCommand2D {
  TextureId texture = 0;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  Rect clip;          // Screen pixels; width 0 means no clipping
};

struct DrawList2D {
  std::vector<Vertex2D> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<DrawCommand2D> commands;

  void clear() { vertices.clear(); indices.clear(); commands.clear(); }
  // A quad from rect (screen pixels) with uv rect (u0,v0)-(u1,v1); merges into the last command when it can.
  void addQuad(Rect rect, Vec2 uv0, Vec2 uv1, Color color, TextureId texture = 0);
  // A quad from four corners (lower left, lower right, upper right, upper left).
  void addQuad(const Vec2 corners[4], const Vec2 uvs[4], Color color, TextureId texture = 0);
};

DrawList2D& frameDrawList2D();   // The list the interface fills and the renderer draws this frame

}  // namespace ob

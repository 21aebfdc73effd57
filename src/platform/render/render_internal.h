// Inside the render service: what a frame draws, each camera's plan of it, and the shaders.
// No promise of stability; only src/platform/render and its tests include this.
#pragma once
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/draw2d.h"
#include "platform/core/math.h"
#include "platform/render/matrix.h"

namespace ob {

class Camera;
class Component;
class Decal;
class Billboard;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;

namespace detail {

// ---- What a frame draws, gathered once and shared by every camera ----

// One mesh instance as the mesh shader reads it: model matrix, the matrix for its normals, the
// material's colour and emissive.
struct MeshInstance {
  float model[16] = {};
  float normal[9] = {};
  float color[4] = {};
  float emissive[3] = {};
};

// A mesh renderer with where it stands this frame, worked out once for every camera.
struct MeshItem {
  MeshRenderer* renderer = nullptr;
  MeshInstance instance;   // The model is trs(position, rotation, lossy scale)
  Vec3 centre;             // World bounding sphere
  float radius = 0.0f;
  // What instances drawn with one call share: mesh, texture, its scale and lighting.
  std::uint64_t mesh = 0;
  TextureId texture = 0;
  Vec2 uvScale;
  bool lit = true;
};

// What a component of one type draws, if anything; the drawables keep it per type, as a cast
// that fails walks the type's bases comparing names, and most components draw nothing.
enum class DrawnKind : std::uint8_t { Nothing, Mesh, Decal, Billboard, Effect, Sprite };

struct Drawables {
  std::unordered_map<const std::type_info*, DrawnKind> kinds;   // Kept from frame to frame
  std::vector<MeshItem> meshes;
  std::vector<Decal*> decals;
  std::vector<Billboard*> billboards;
  std::vector<ParticleSystem*> effects;
  std::vector<SpriteRenderer*> sprites;
  // Mesh renderers of a scene still being built (not yet awoken): not drawn, but their meshes and
  // textures are handed to OpenGL ahead of the frame that first draws them.
  std::vector<const MeshRenderer*> waking;
};

// One blended thing to draw, ordered by sorting order, then farthest first.
enum class BlendKind { Mesh, Decal, Billboard, Effect, Sprite };
struct BlendItem {
  BlendKind kind = BlendKind::Mesh;
  Component* component = nullptr;
  const MeshItem* mesh = nullptr;   // Kind Mesh: the renderer and its matrix
  int order = 0;
  float distance = 0.0f;
};

// What one camera sees: opaque meshes and the blended items in draw order.
struct CameraView {
  Camera* camera = nullptr;
  Mat4 view;
  Mat4 projection;
  std::vector<const MeshItem*> opaque;
  std::vector<BlendItem> blended;
  int quads = 0;
};

// Both refill what they are given, so a frame reuses the last one's storage.
void gather(Drawables& out);
void planCamera(Camera& cam, const Drawables& drawables, CameraView& out);

// ---- Textures ----

// The next smaller level of a texture's mipmaps: half the size (at least 1 x 1), each pixel the
// mean of the 2 x 2 it covers (the edge repeated where a size is odd). The renderer makes the
// levels itself: a software driver generating them draws with shaders it first has to compile.
Image2D halvedImage(const Image2D& image);

// ---- Shaders (GLSL ES 3.0 / 3.30 core bodies; the version line is added by the GPU side) ----

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace detail
}  // namespace ob

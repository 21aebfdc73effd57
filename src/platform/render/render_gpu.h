// Inside the render service: its OpenGL side (the programs, the meshes and textures uploaded, the
// streaming buffers) and the drawing of a frame's plan with them. No promise of stability: only
// src/platform/render includes this.
#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/draw2d.h"
#include "platform/render/gl_internal.h"
#include "platform/render/mesh.h"
#include "platform/render/program_cache.h"
#include "platform/render/render.h"
#include "platform/render/render_internal.h"

namespace ob {
class MeshRenderer;
namespace detail {
struct QuadVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

// One mesh instance as the vertex shader reads it (attributes 4 to 12).
using Instance = detail::MeshInstance;
static_assert(sizeof(Instance) == 32 * sizeof(float));

constexpr GLuint kVertexColorAttribute = 3;
constexpr GLuint kFirstInstanceAttribute = 4;   // aModel (4), aNormalMatrix (3), aColor, aEmissive
constexpr GLuint kInstanceAttributes = 9;

// What the instances of one draw call share: the mesh and the shading set by uniforms.
struct DrawKey {
  std::uint64_t mesh = 0;
  TextureId texture = 0;
  bool lit = true;
  Vec2 uvScale;
  explicit DrawKey(const MeshItem& m) : mesh(m.mesh), texture(m.texture), lit(m.lit), uvScale(m.uvScale) {}
  bool operator==(const DrawKey& o) const {
    return mesh == o.mesh && texture == o.texture && lit == o.lit && uvScale.x == o.uvScale.x && uvScale.y == o.uvScale.y;
  }
  // Draw order: by mesh, then texture, then shading.
  bool operator<(const DrawKey& o) const {
    if (mesh != o.mesh) return mesh < o.mesh;
    if (texture != o.texture) return texture < o.texture;
    if (lit != o.lit) return lit < o.lit;
    if (uvScale.x != o.uvScale.x) return uvScale.x < o.uvScale.x;
    return uvScale.y < o.uvScale.y;
  }
};

// A run of mesh instances drawn with one call.
struct MeshRun {
  const MeshItem* first = nullptr;   // Mesh and shading of the whole run
  std::uint32_t firstInstance = 0;
  std::uint32_t count = 0;
};

// A run of blended things drawn with one call: quads with the same texture, blend and offset, or
// see-through meshes.
struct QuadRun {
  TextureId texture = 0;
  bool additive = false;
  bool decal = false;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  MeshRun meshes;   // Set: see-through mesh instances in the sequence instead of quads
};

}  // namespace detail

// ---- GPU state: programs, uploaded meshes and textures, streaming buffers ----

struct RenderSystem::Gpu {
  using Instance = detail::Instance;
  using DrawKey = detail::DrawKey;
  using MeshRun = detail::MeshRun;
  using QuadRun = detail::QuadRun;
  using QuadVertex = detail::QuadVertex;
  using MeshItem = detail::MeshItem;
  using BlendItem = detail::BlendItem;
  using CameraView = detail::CameraView;

  // A program and its uniforms' locations, found once when it is linked (-1: not in the program).
  struct Program {
    GLuint id = 0;
    GLint texture = -1, viewProj = -1, uvScale = -1, lit = -1, lightDir = -1, lightColor = -1, ambient = -1;
    GLint eye = -1, fog = -1, fogRange = -1, fogColor = -1, additive = -1;
    void locate() {
      const auto at = [this](const char* name) { return gl::GetUniformLocation(id, name); };
      texture = at("uTexture"), viewProj = at("uViewProj"), uvScale = at("uUvScale"), lit = at("uLit");
      lightDir = at("uLightDir"), lightColor = at("uLightColor"), ambient = at("uAmbient");
      eye = at("uEye"), fog = at("uFog"), fogRange = at("uFogRange"), fogColor = at("uFogColor"), additive = at("uAdditive");
    }
  };
  struct MeshUpload {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei count = 0;
    std::weak_ptr<const Mesh> source;
  };
  struct TextureUpload {
    GLuint id = 0;
    int version = 0;
    bool repeat = false;
  };

  bool ok = false;
  bool gles = false;
  Program mesh;
  Program quad;
  std::unordered_map<std::uint64_t, MeshUpload> meshes;
  std::unordered_map<TextureId, TextureUpload> textures;
  GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  std::vector<QuadVertex> quadVertices;
  std::vector<std::uint32_t> quadIndices;
  std::vector<QuadRun> runs;
  GLuint instanceVbo = 0;
  std::vector<Instance> instances;   // The camera's, opaque runs first
  std::vector<MeshRun> opaqueRuns;
  std::vector<DrawKey> groupKeys;      // The opaque draw groups of the camera, as first met
  std::vector<std::uint32_t> groupOf;  // Each opaque item's group
  std::vector<std::uint32_t> groupSize, groupOrder, groupNext;
  std::vector<const MeshItem*> firstOf;
  bool instancing = true;
  int drawCalls = 0;
  double drawSeconds = 0.0;   // Inside the draw calls themselves
  double uploadSeconds = 0.0;   // Making meshes and textures OpenGL's
  int meshUploads = 0;
  int textureUploads = 0;
  long long frames = 0;

  // Runs one drawing command (a draw or a clear), timing the driver's share: a software renderer
  // shades vertices and fills pixels in them.
  template <class Command> void timed(Command&& command) {
    const auto t0 = std::chrono::steady_clock::now();
    command();
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  template <class Draw> void draw(Draw&& call) {
    timed(call);
    ++drawCalls;
  }

  // Programs kept between runs (program_cache.h): the folder, whether the driver gives binaries,
  // the driver they are checked against, and how this start's programs were made.
  std::string cacheFolder;
  bool binaries = false;
  std::string driver;
  ShaderProgramReport programs;

  Gpu(bool isGles, std::string programFolder);   // programFolder empty: every program compiled
  ~Gpu();
  const char* versionLine() const;               // Put before each shader's text
  GLuint compile(GLenum kind, const char* body);
  // The program, from the one kept under name when it is there and fits, else compiled and kept.
  bool build(Program& p, const char* name, const char* vs, const char* fs, std::initializer_list<const char*> attributes);
  bool linkKept(Program& p, const detail::ProgramBinary& kept);   // False: the driver refused it
  bool compileAndLink(Program& p, const char* vs, const char* fs, std::initializer_list<const char*> attributes);
  bool keep(const Program& p, const std::string& file, const detail::ProgramKey& key, detail::ProgramBinary& binary);
  static bool ready(Program& p);                 // Its uniforms located, its texture unit set

  // A vertex array over streaming buffers: world quads (3D positions) or the 2D overlay.
  static void makeStream(GLuint& vao, GLuint& vbo, GLuint& ibo, bool overlay);
  static void freeMesh(MeshUpload& m);
  MeshUpload& upload(const MeshPtr& mesh);

  // Frees the uploads of meshes nobody holds any more.
  void sweepMeshes();

  // Frees the uploads of textures gone from the registry (a scene's, once it unloaded).
  void sweepTextures();

  // Binds a registry texture on unit 0, uploading it first if it is new or changed.
  void bindTexture(TextureId id, bool repeat);
  bool textureCurrent(TextureId id) const;   // Uploaded, and not changed since

  // Uploads the meshes and textures of renderers not drawn yet (a scene still being built), in
  // order, until the budget is spent (after at least one upload); what is uploaded already is
  // passed over. The frames that then draw them find them uploaded: the same picture, sooner.
  void uploadAhead(const std::vector<const MeshRenderer*>& waking, double budgetSeconds);
  void setFog(const Program& p, Vec3 eye);
  void setBlend(bool additive);

  // Draws a run of mesh instances with one call; the mesh program is in use with the camera's uniforms.
  void drawMeshes(const MeshRun& run);

  // The mesh program's per-camera uniforms: view, light, ambient and fog.
  void useMeshProgram(const Mat4& viewProj, Vec3 eye);

  // Lays out the opaque instances group by group (equal mesh and shading), groups in draw order;
  // each group is one run, or with instancing off one run per instance.
  void layOutOpaque(const std::vector<const MeshItem*>& opaque);

  // ---- Building blended quads ----

  void beginRun(TextureId texture, bool additive, bool decal);
  void addQuad(const Vec3 corners[4], const Vec2 uvs[4], Color color);

  // Corners of a quad centred at c spanning half-extents along a and b: lower left first, anticlockwise.
  static void corners(Vec3 c, Vec3 a, Vec3 b, Vec3 out[4]);
  void addBlended(const BlendItem& item, const Camera& cam);
  void drawCamera(const CameraView& v, Vec2 screen);
  int drawOverlay(const DrawList2D& list, Vec2 screen);
};

}  // namespace ob

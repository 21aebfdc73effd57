/*
 * Draws each frame through OpenGL: every camera's opaque meshes in instanced groups, then its
 * blended quads and see-through meshes in planned order, and last the 2D overlay across the
 * window. onDraw() leads: it gathers the drawables, plans each camera, clears the window and hands
 * each view to drawCamera(). There, layOutOpaque() and addBlended() first fill vectors kept in
 * Gpu, which are uploaded once per camera before any run that indexes them is drawn. Meshes and
 * textures are uploaded on first use and swept every 120 frames. Without a window or working
 * shaders no scene is drawn, though planning can still fill the report.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "platform/core/draw2d.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/gl_internal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render_internal.h"
#include "platform/render/window.h"
#include "platform/ui/sprite.h"

namespace ob {
namespace {

using detail::BlendItem;
using detail::BlendKind;
using detail::CameraView;
using detail::Drawables;
using detail::MeshItem;
using detail::kMeshFragment;
using detail::kMeshVertex;
using detail::kQuadFragment;
using detail::kQuadVertex;

// Read by the quad program as attributes 0 to 2. The overlay feeds the same program from Vertex2D,
// so the two layouts must agree in attribute numbers, though not in position size.
struct QuadVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

// One mesh instance as the vertex shader reads it (attributes 4 to 12).
using Instance = detail::MeshInstance;
// 16 floats of model matrix, 9 of normal matrix, 4 of colour and 3 of emissive make 32, or 128
// bytes. drawMeshes() steps through the matrix columns as tightly packed floats, so padding would
// shift what the shader reads.
static_assert(sizeof(Instance) == 32 * sizeof(float));

constexpr GLuint kVertexColorAttribute = 3;
constexpr GLuint kFirstInstanceAttribute = 4;   // aModel (4), aNormalMatrix (3), aColor, aEmissive
// A matrix takes one location per column: 4 + 3 + 1 + 1 = 9. The last is 12, within the 16 that
// OpenGL guarantees.
constexpr GLuint kInstanceAttributes = 9;

// What the instances of one draw call share: the mesh and the shading set by uniforms.
struct DrawKey {
  std::uint64_t mesh = 0;
  TextureId texture = 0;
  bool lit = true;
  Vec2 uvScale;
  explicit DrawKey(const MeshItem& m) : mesh(m.mesh), texture(m.texture), lit(m.lit), uvScale(m.uvScale) {}
  bool operator==(const DrawKey& o) const {
    // drawMeshes() sets these values once, from the run's first item. A shading property that can
    // differ between items but is missing here would be drawn with the first item's value for the
    // whole group.
    return mesh == o.mesh && texture == o.texture && lit == o.lit && uvScale.x == o.uvScale.x && uvScale.y == o.uvScale.y;
  }
  // Draw order: by mesh, then texture, then shading.
  bool operator<(const DrawKey& o) const {
    // Compares the same fields as operator==, so two keys tie in the sort only when they are
    // equal. A field added to one must be added to the other.
    if (mesh != o.mesh) return mesh < o.mesh;
    if (texture != o.texture) return texture < o.texture;
    if (lit != o.lit) return lit < o.lit;
    if (uvScale.x != o.uvScale.x) return uvScale.x < o.uvScale.x;
    return uvScale.y < o.uvScale.y;
  }
};

// A run of mesh instances drawn with one call.
struct MeshRun {
  // Borrowed from the frame's plan, so a run is good only until the next planning. In a QuadRun,
  // null here marks a run of quads.
  const MeshItem* first = nullptr;   // Mesh and shading of the whole run
  // Index into Gpu::instances, not a byte offset; drawMeshes() multiplies it by the instance size.
  std::uint32_t firstInstance = 0;
  std::uint32_t count = 0;
};

// A run of blended things drawn with one call: quads with the same texture, blend and offset, or
// see-through meshes.
struct QuadRun {
  TextureId texture = 0;
  bool additive = false;
  bool decal = false;
  // Position in quadIndices, counted in indices; the draw call turns it into bytes.
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  MeshRun meshes;   // Set: see-through mesh instances in the sequence instead of quads
};

}  // namespace

// ---- GPU state: programs, uploaded meshes and textures, streaming buffers ----

struct RenderSystem::Gpu {
  // A program and its uniforms' locations, found once when it is linked (-1: not in the program).
  struct Program {
    GLuint id = 0;
    GLint texture = -1, viewProj = -1, uvScale = -1, lit = -1, lightDir = -1, lightColor = -1, ambient = -1;
    GLint eye = -1, fog = -1, fogRange = -1, fogColor = -1, additive = -1;
    // Valid only after linking, when locations exist. Both programs are asked for every name; a
    // missing one gives -1, which glUniform ignores, so shared setters such as setFog() need no
    // checks.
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
    // Weak, so an upload never keeps its mesh alive; sweepMeshes() sees by its expiry that the GPU
    // copy can go.
    std::weak_ptr<const Mesh> source;
  };
  struct TextureUpload {
    GLuint id = 0;
    // The registry version last uploaded; bindTexture() uploads again when it differs.
    int version = 0;
    // The wrap mode now set on the texture object, kept to avoid setting it on each bind.
    bool repeat = false;
  };

  // False until both programs link. onDraw() then only clears the window and never reaches the
  // drawing methods.
  bool ok = false;
  bool gles = false;
  Program mesh;
  Program quad;
  std::unordered_map<std::uint64_t, MeshUpload> meshes;
  std::unordered_map<TextureId, TextureUpload> textures;
  GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  // This and the vectors below are cleared and refilled for each camera, keeping their capacity so
  // a steady scene soon stops allocating.
  std::vector<QuadVertex> quadVertices;
  std::vector<std::uint32_t> quadIndices;
  std::vector<QuadRun> runs;
  GLuint instanceVbo = 0;
  std::vector<Instance> instances;   // The camera's, opaque runs first
  std::vector<MeshRun> opaqueRuns;
  std::vector<DrawKey> groupKeys;      // The opaque draw groups of the camera, as first met
  std::vector<std::uint32_t> groupOf;  // Each opaque item's group
  // Scratch for layOutOpaque(): items per group, group numbers in draw order, and the next free
  // instance slot of each group.
  std::vector<std::uint32_t> groupSize, groupOrder, groupNext;
  std::vector<const MeshItem*> firstOf;
  bool instancing = true;
  int drawCalls = 0;
  double drawSeconds = 0.0;   // Inside the draw calls themselves
  long long frames = 0;

  // Runs one drawing command (a draw or a clear), timing the driver's share: a software renderer
  // shades vertices and fills pixels in them.
  template <class Command> void timed(Command&& command) {
    const auto t0 = std::chrono::steady_clock::now();
    command();
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // Counts as well as times, so meshes, quads and overlay commands all enter the draw call count;
  // clears go through timed() alone and do not.
  template <class Draw> void draw(Draw&& call) {
    timed(call);
    ++drawCalls;
  }

  explicit Gpu(bool isGles) : gles(isGles) {
    // A name's place in the list is its attribute location, so the empty names hold room for
    // matrix columns: aModel takes 4 to 7, aNormalMatrix 8 to 10, aColor 11 and aEmissive 12.
    // Moving a name means changing the constants above too.
    ok = build(mesh, kMeshVertex, kMeshFragment,
               {"aPos", "aNormal", "aUv", "aVertexColor", "aModel", "", "", "", "aNormalMatrix", "", "", "aColor", "aEmissive"}) &&
         build(quad, kQuadVertex, kQuadFragment, {"aPos", "aUv", "aColor"});
    // The buffer names stay 0 then, which the destructor may still pass on, as OpenGL ignores
    // deleting name 0.
    if (!ok) return;
    makeStream(quadVao, quadVbo, quadIbo, false);
    makeStream(overlayVao, overlayVbo, overlayIbo, true);
    gl::GenBuffers(1, &instanceVbo);
  }

  // Needs the window's OpenGL context to be current still, since every call here goes to it.
  ~Gpu() {
    for (auto& [id, m] : meshes) freeMesh(m);
    for (auto& [id, t] : textures) gl::DeleteTextures(1, &t.id);
    const GLuint vaos[2] = {quadVao, overlayVao};
    const GLuint buffers[4] = {quadVbo, quadIbo, overlayVbo, overlayIbo};
    gl::DeleteVertexArrays(2, vaos);
    gl::DeleteBuffers(4, buffers);
    gl::DeleteBuffers(1, &instanceVbo);
    gl::DeleteProgram(mesh.id);
    gl::DeleteProgram(quad.id);
  }

  GLuint compile(GLenum kind, const char* body) {
    // The version line must come first in a shader, so it is a separate leading string and one
    // body serves both desktop OpenGL and OpenGL ES.
    const char* header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    const char* sources[2] = {header, body};
    const GLuint s = gl::CreateShader(kind);
    gl::ShaderSource(s, 2, sources, nullptr);
    gl::CompileShader(s);
    GLint status = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &status);
    // A failure is only logged here and the shader is returned anyway; linking with it then fails,
    // and build() reports that to its caller.
    if (!status) {
      char text[1024] = {};
      gl::GetShaderInfoLog(s, sizeof text, nullptr, text);
      log::warning("render: shader does not compile: %s", text);
    }
    return s;
  }

  bool build(Program& p, const char* vs, const char* fs, std::initializer_list<const char*> attributes) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    p.id = gl::CreateProgram();
    gl::AttachShader(p.id, v);
    gl::AttachShader(p.id, f);
    GLuint location = 0;
    for (const char* a : attributes) {   // An empty name: the location is a matrix's further column
      // Bindings take effect at the next link, so they must all be made before LinkProgram.
      if (*a) gl::BindAttribLocation(p.id, location, a);
      ++location;
    }
    gl::LinkProgram(p.id);
    // Attached shaders are only marked for deletion and go when the program does.
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint status = 0;
    gl::GetProgramiv(p.id, GL_LINK_STATUS, &status);
    if (!status) {
      char text[1024] = {};
      gl::GetProgramInfoLog(p.id, sizeof text, nullptr, text);
      log::warning("render: shader program does not link: %s", text);
      return false;
    }
    p.locate();
    // Uniform1i writes to the program in use, so it must be current first. The sampler is set once
    // to unit 0, the one bindTexture() fills.
    gl::UseProgram(p.id);
    gl::Uniform1i(p.texture, 0);
    return true;
  }

  // A vertex array over streaming buffers: world quads (3D positions) or the 2D overlay.
  static void makeStream(GLuint& vao, GLuint& vbo, GLuint& ibo, bool overlay) {
    gl::GenVertexArrays(1, &vao);
    gl::GenBuffers(1, &vbo);
    gl::GenBuffers(1, &ibo);
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // pointers set below. Storage for the buffers comes later, with each upload.
    gl::BindVertexArray(vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    for (GLuint i = 0; i < 3; ++i) gl::EnableVertexAttribArray(i);
    if (overlay) {
      const GLsizei stride = sizeof(Vertex2D);
      // Two floats feed the shader's position; OpenGL fills in z = 0 and w = 1, which lets the
      // overlay share the quad program.
      gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, position)));
      gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
      gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, color)));
    } else {
      const GLsizei stride = sizeof(QuadVertex);
      gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, position)));
      gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
      gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    }
    gl::BindVertexArray(0);
  }

  // Leaves the map entry in place; the caller erases it or is being destroyed.
  static void freeMesh(MeshUpload& m) {
    gl::DeleteVertexArrays(1, &m.vao);
    gl::DeleteBuffers(1, &m.vbo);
    gl::DeleteBuffers(1, &m.ibo);
  }

  // Uploads a mesh once per id and finds it by id afterwards, so changed geometry needs a new id
  // to show. The reference stays valid when the map grows, until sweepMeshes() erases the entry.
  MeshUpload& upload(const MeshPtr& mesh) {
    auto it = meshes.find(mesh->id());
    if (it != meshes.end()) return it->second;
    MeshUpload m;
    m.source = mesh;
    m.count = static_cast<GLsizei>(mesh->indices.size());
    std::vector<float> interleaved;
    interleaved.reserve(mesh->positions.size() * 12);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
      const Vec3 p = mesh->positions[i];
      // Optional arrays may be shorter than positions; vertices past their end get an up normal,
      // zero uv and white.
      const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3::up();
      const Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2{};
      const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
      interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    gl::GenVertexArrays(1, &m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::GenBuffers(1, &m.ibo);
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                   mesh->indices.data(), GL_STATIC_DRAW);
    // 3 position, 3 normal, 2 uv and 4 colour floats give 48 bytes per vertex, with the parts at
    // bytes 0, 12, 24 and 32.
    const GLsizei stride = 12 * sizeof(float);
    for (GLuint i = 0; i <= kVertexColorAttribute; ++i) gl::EnableVertexAttribArray(i);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    gl::VertexAttribPointer(kVertexColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    for (GLuint i = 0; i < kInstanceAttributes; ++i) {   // Pointed at the frame's instances by each draw
      gl::EnableVertexAttribArray(kFirstInstanceAttribute + i);
      // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
      gl::VertexAttribDivisor(kFirstInstanceAttribute + i, 1);
    }
    gl::BindVertexArray(0);
    return meshes.emplace(mesh->id(), m).first->second;
  }

  // Frees the uploads of meshes nobody holds any more.
  void sweepMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      // Expired means the last owner let go, so no later draw can ask for this mesh.
      if (it->second.source.expired()) {
        freeMesh(it->second);
        // erase() returns the next entry, so the loop advances only in the other branch.
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Frees the uploads of textures gone from the registry (a scene's, once it unloaded).
  void sweepTextures() {
    for (auto it = textures.begin(); it != textures.end();) {
      // Texture 0 is kept whatever the registry says, because bindTexture() falls back on it.
      if (it->first != 0 && !textureImage(it->first)) {
        gl::DeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Binds a registry texture on unit 0, uploading it first if it is new or changed.
  void bindTexture(TextureId id, bool repeat) {
    const Image2D* image = textureImage(id);
    // An unknown id or an image without pixels draws with texture 0 instead, so the upload below
    // has an image with a size.
    if (!image || image->width <= 0 || image->height <= 0) {
      id = 0;
      image = textureImage(0);
    }
    // Creates an empty entry for a new id; its GL name of 0 makes the next lines generate one.
    TextureUpload& t = textures[id];
    const int version = textureVersion(id);
    if (t.id == 0) gl::GenTextures(1, &t.id);
    gl::BindTexture(GL_TEXTURE_2D, t.id);
    if (t.version != version) {
      gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image->rgba.data());
      // The minifying filter reads the smaller levels, so they must be rebuilt after each new
      // upload or distant surfaces would show old pixels.
      gl::GenerateMipmap(GL_TEXTURE_2D);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      t.version = version;
      t.repeat = !repeat;   // Forces the wrap mode below
    }
    // The wrap mode belongs to the texture object, not to the draw. A texture used both on a mesh,
    // which repeats, and on a quad, which clamps, is switched at each change of use.
    if (t.repeat != repeat) {
      const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      t.repeat = repeat;
    }
  }

  // Writes to the program in use, so `p` must be current when this is called.
  void setFog(const Program& p, Vec3 eye) {
    gl::Uniform3f(p.eye, eye.x, eye.y, eye.z);
    gl::Uniform1i(p.fog, renderSettings().fog ? 1 : 0);
    gl::Uniform2f(p.fogRange, renderSettings().fogStart, renderSettings().fogEnd);
    const Color f = renderSettings().fogColor;
    gl::Uniform3f(p.fogColor, f.r, f.g, f.b);
  }

  void setBlend(bool additive) {
    // Additive adds source times alpha and keeps all of the background. Alpha blending mixes: 0.8
    // at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. Its separate alpha factors keep an opaque
    // target opaque: 0.25 + 0.75 = 1, where the colour factors would leave 0.8125.
    if (additive)
      gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  // Draws a run of mesh instances with one call; the mesh program is in use with the camera's uniforms.
  void drawMeshes(const MeshRun& run) {
    // Mesh and material come from the first item only, which is right because DrawKey made the
    // whole run equal in them. Colour and emissive may differ, as they are in the instances.
    const MeshRenderer& r = *run.first->renderer;
    const MeshUpload& m = upload(r.mesh);
    const Material& mat = r.material;
    gl::Uniform2f(mesh.uvScale, mat.textureScale.x, mat.textureScale.y);
    gl::Uniform1i(mesh.lit, mat.lit ? 1 : 0);
    bindTexture(mat.texture, true);
    gl::BindVertexArray(m.vao);
    // Attribute pointers capture the buffer bound at that moment, so the instance buffer must be
    // bound before they are set; otherwise they would read some other buffer.
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = sizeof(Instance);
    // The draw call has no parameter for a first instance, so the attributes are pointed at the
    // run's start instead. A run starting at instance 10 begins at byte 10 * 128 = 1280.
    const std::uintptr_t base = static_cast<std::uintptr_t>(run.firstInstance) * sizeof(Instance);
    const auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // Locations 4 to 7 take the model matrix's columns, 16 bytes apart.
    for (GLuint c = 0; c < 4; ++c)
      gl::VertexAttribPointer(kFirstInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    // Locations 8 to 10 take the normal matrix's columns, three floats or 12 bytes apart.
    for (GLuint c = 0; c < 3; ++c)
      gl::VertexAttribPointer(kFirstInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
    gl::VertexAttribPointer(kFirstInstanceAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    gl::VertexAttribPointer(kFirstInstanceAttribute + 8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emissive)));
    draw([&] { gl::DrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count)); });
  }

  // The mesh program's per-camera uniforms: view, light, ambient and fog.
  void useMeshProgram(const Mat4& viewProj, Vec3 eye) {
    gl::UseProgram(mesh.id);
    gl::UniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, viewProj.m);
    // With no main light the colour sent stays black, and the shader still receives a valid unit
    // direction.
    Vec3 dir = Vec3{0.3f, -1.0f, 0.5f}.normalized();
    Color c = Color::black();
    if (const Light* light = Light::main()) {
      dir = light->transform().forward();
      c = light->color;
      // Not clamped: colour 0.5 at intensity 3 is sent as 1.5.
      c = {c.r * light->intensity, c.g * light->intensity, c.b * light->intensity, 1.0f};
    }
    gl::Uniform3f(mesh.lightDir, dir.x, dir.y, dir.z);
    gl::Uniform3f(mesh.lightColor, c.r, c.g, c.b);
    const Color a = renderSettings().ambientLight;
    gl::Uniform3f(mesh.ambient, a.r, a.g, a.b);
    setFog(mesh, eye);
  }

  // Lays out the opaque instances group by group (equal mesh and shading), groups in draw order;
  // each group is one run, or with instancing off one run per instance.
  void layOutOpaque(const std::vector<const MeshItem*>& opaque) {
    // A counting sort in steps: number each item's group, sort only the group numbers, give each
    // group a stretch of `instances`, then copy the items in. Items keep their given order within
    // a group.
    groupKeys.clear();
    groupOf.clear();
    groupSize.clear();
    std::uint32_t last = 0;
    for (const MeshItem* item : opaque) {
      const DrawKey key(*item);
      // Neighbouring items often share a key, so the previous item's group is tried before the
      // linear search through all groups.
      if (groupKeys.empty() || !(groupKeys[last] == key)) {
        last = 0;
        while (last < groupKeys.size() && !(groupKeys[last] == key)) ++last;
        if (last == groupKeys.size()) {
          groupKeys.push_back(key);
          groupSize.push_back(0);
        }
      }
      groupOf.push_back(last);
      ++groupSize[last];
    }
    groupOrder.resize(groupKeys.size());
    for (std::uint32_t g = 0; g < groupOrder.size(); ++g) groupOrder[g] = g;
    // Sorts numbers, not keys, so that groupOf stays valid.
    std::sort(groupOrder.begin(), groupOrder.end(), [&](std::uint32_t a, std::uint32_t b) { return groupKeys[a] < groupKeys[b]; });
    const auto base = static_cast<std::uint32_t>(instances.size());
    groupNext.assign(groupKeys.size(), 0);
    std::uint32_t at = base;
    for (const std::uint32_t g : groupOrder) {
      // Running sums give each group its start. With sizes A 3, B 1, C 2 and order B, C, A from
      // base 0, B starts at 0, C at 1 and A at 3, and `at` ends at 6, the new total.
      groupNext[g] = at;
      at += groupSize[g];
    }
    instances.resize(at);
    firstOf.assign(groupKeys.size(), nullptr);
    for (std::size_t i = 0; i < opaque.size(); ++i) {
      const std::uint32_t g = groupOf[i];
      if (!firstOf[g]) firstOf[g] = opaque[i];
      // The post-increment leaves each entry just past its group's end, so the loop below works
      // out the starts afresh.
      instances[groupNext[g]++] = opaque[i]->instance;
    }
    at = base;
    for (const std::uint32_t g : groupOrder) {
      if (instancing) {
        opaqueRuns.push_back({firstOf[g], at, groupSize[g]});
      } else {
        // Same instances in the same order, only split into single draws, so the picture does not
        // depend on the switch.
        for (std::uint32_t k = 0; k < groupSize[g]; ++k) opaqueRuns.push_back({firstOf[g], at + k, 1});
      }
      at += groupSize[g];
    }
  }

  // ---- Building blended quads ----

  void beginRun(TextureId texture, bool additive, bool decal) {
    const auto first = static_cast<std::uint32_t>(quadIndices.size());
    // Only the last run may be extended: joining an earlier one would draw a quad before things
    // planned to come ahead of it. The check on `meshes.first` keeps quads out of a see-through
    // mesh run.
    if (!runs.empty() && !runs.back().meshes.first && runs.back().texture == texture && runs.back().additive == additive &&
        runs.back().decal == decal)
      return;
    // May stay empty, as for an effect with no living particles; drawCamera() skips runs without
    // indices.
    runs.push_back({texture, additive, decal, first, 0, {}});
  }

  void addQuad(const Vec3 corners[4], const Vec2 uvs[4], Color color) {
    // Needs a beginRun() before it, since the indices are credited to the last run.
    const auto base = static_cast<std::uint32_t>(quadVertices.size());
    for (int i = 0; i < 4; ++i) quadVertices.push_back({corners[i], uvs[i], color});
    // Two triangles share the diagonal from corner 0 to 2. With 8 vertices already stored, the
    // indices are 8, 9, 10, 8, 10, 11.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) quadIndices.push_back(base + i);
    runs.back().indexCount += 6;
  }

  // Corners of a quad centred at c spanning half-extents along a and b: lower left first, anticlockwise.
  static void corners(Vec3 c, Vec3 a, Vec3 b, Vec3 out[4]) {
    out[0] = c - a - b;
    out[1] = c + a - b;
    out[2] = c + a + b;
    out[3] = c - a + b;
  }

  void addBlended(const BlendItem& item, const Camera& cam) {
    // In the order of corners(): the lower corners get v = 1 and the upper ones v = 0, as the
    // first row of an uploaded image lies at v = 0.
    static constexpr Vec2 kUvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Transform& ct = cam.transform();
    // The camera's own axes make quads parallel to its view plane, so all unstretched ones in a
    // view share one orientation.
    const Vec3 camRight = ct.right();
    const Vec3 camUp = ct.up();
    const Vec3 eye = ct.position();
    switch (item.kind) {
      case BlendKind::Mesh: {
        const MeshItem& m = *item.mesh;
        // Joins only a mesh run directly before it with an equal key. That keeps the planned
        // blending order and leaves the run's instances next to each other, as only mesh items add
        // any.
        const bool joins = instancing && !runs.empty() && runs.back().meshes.first && DrawKey(*runs.back().meshes.first) == DrawKey(m);
        if (joins)
          ++runs.back().meshes.count;
        else
          runs.push_back({0, false, false, 0, 0, {&m, static_cast<std::uint32_t>(instances.size()), 1}});
        // Must follow the run's creation above, which takes the size before this push as its first
        // instance.
        instances.push_back(m.instance);
        break;
      }
      case BlendKind::Decal: {
        const auto& d = static_cast<const Decal&>(*item.component);
        const Transform& t = d.transform();
        const Vec3 s = t.lossyScale();
        // Seen from the front (+z), x runs to the viewer's left; mirror so the picture reads right.
        Vec3 q[4];
        corners(t.position(), t.right() * (-0.5f * d.size * s.x), t.up() * (0.5f * d.size * s.y), q);
        // The last argument marks the run as a decal, for which drawCamera() turns on the depth
        // offset.
        beginRun(d.texture ? d.texture : effectTexture(EffectTexture::BulletHole), false, true);
        addQuad(q, kUvs, d.currentColor());
        break;
      }
      case BlendKind::Billboard: {
        const auto& b = static_cast<const Billboard&>(*item.component);
        const Vec3 s = b.transform().lossyScale();
        Vec3 q[4];
        corners(b.transform().position(), camRight * (0.5f * b.size.x * s.x), camUp * (0.5f * b.size.y * s.y), q);
        beginRun(b.texture ? b.texture : effectTexture(EffectTexture::SoftDot), b.blend == ParticleBlend::Additive, false);
        addQuad(q, kUvs, b.color);
        break;
      }
      case BlendKind::Effect: {
        const auto& e = static_cast<const ParticleSystem&>(*item.component);
        const ParticleSettings& s = e.settings;
        // One run for all of the effect's particles, as texture and blend are settings of the
        // whole system.
        beginRun(s.customTexture ? s.customTexture : effectTexture(s.texture), s.blend == ParticleBlend::Additive, false);
        for (const Particle& p : e.particles()) {
          const Vec3 c = e.worldPosition(p);
          const float size = e.size(p);
          Vec3 a = camRight * (0.5f * size);
          Vec3 b = camUp * (0.5f * size);
          if (s.stretch > 0.0f) {
            // Velocity is kept in the object's space for effects that move with it, and must be
            // turned to world space to compare with the eye.
            const Vec3 v = s.worldSpace ? p.velocity : e.transform().transformDirection(p.velocity);
            const Vec3 toEye = (eye - c).normalized();
            // Removes the part of the motion towards or away from the eye, leaving the direction
            // seen on screen.
            const Vec3 along = projectOnPlane(v, toEye);
            // A particle at rest or flying straight at the eye has no usable direction; it keeps
            // its square, since normalizing a near-zero vector would give no meaningful axis.
            if (along.sqrLength() > 1e-6f) {
              const Vec3 dir = along.normalized();
              a = cross(dir, toEye).normalized() * (0.5f * size);
              // The length grows by the distance travelled in `stretch` seconds, at full speed:
              // size 0.1 at 5 m/s with stretch 0.02 gives 0.1 + 0.1 = 0.2, so a half-extent of
              // 0.1.
              b = dir * (0.5f * (size + v.length() * s.stretch));
            }
          }
          Vec3 q[4];
          corners(c, a, b, q);
          addQuad(q, kUvs, e.color(p));
        }
        break;
      }
      case BlendKind::Sprite: {
        const auto& sp = static_cast<const SpriteRenderer&>(*item.component);
        Vec3 q[4];
        Vec2 uv[4];
        // Sprites supply their own corners and uvs, which must come in the same order as those of
        // corners() and kUvs.
        sp.worldCorners(q);
        sp.uvCorners(uv);
        beginRun(sp.sprite.texture, false, false);
        addQuad(q, uv, sp.color);
        break;
      }
    }
  }

  void drawCamera(const CameraView& v, Vec2 screen) {
    const Camera& cam = *v.camera;
    const Rect px = cam.pixelRect();
    const int x = static_cast<int>(std::lround(px.x));
    const int y = static_cast<int>(std::lround(px.y));
    const int w = static_cast<int>(std::lround(px.width));
    const int h = static_cast<int>(std::lround(px.height));
    // Covers cameras whose rectangle rounds to nothing, before any OpenGL state is touched.
    if (w <= 0 || h <= 0 || screen.x <= 0.0f) return;
    gl::Viewport(x, y, w, h);
    // A clear ignores the viewport but obeys the scissor, so this keeps one camera's clear from
    // wiping another's area.
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(x, y, w, h);
    // Clearing depth also obeys the depth mask, so writing must be on.
    gl::DepthMask(GL_TRUE);
    // Any other clear flag clears nothing, and the camera draws over the colour and depth already
    // there.
    if (cam.clearFlags == ClearFlags::SolidColor) {
      const Color c = cam.backgroundColor;
      gl::ClearColor(c.r, c.g, c.b, 1.0f);
      timed([] { gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
    } else if (cam.clearFlags == ClearFlags::DepthOnly) {
      timed([] { gl::Clear(GL_DEPTH_BUFFER_BIT); });
    }
    // Applied right to left: world to view, then view to clip space.
    const Mat4 viewProj = v.projection * v.view;
    const Vec3 eye = cam.transform().position();

    // Every instance of the camera's frame is laid out first, so one upload serves every run.
    instances.clear();
    opaqueRuns.clear();
    // Opaque instances go in first, then addBlended() appends the see-through ones. Runs hold
    // indices rather than pointers, so growth of the vector cannot break them.
    layOutOpaque(v.opaque);
    quadVertices.clear();
    quadIndices.clear();
    runs.clear();
    for (const BlendItem& item : v.blended) addBlended(item, cam);
    if (!instances.empty()) {
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // Replaces the whole buffer instead of writing into it, so the driver need not wait for
      // draws still reading the previous contents.
      gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
    }

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // Triangles that run clockwise on screen are front faces; the others are culled.
    gl::FrontFace(GL_CW);
    useMeshProgram(viewProj, eye);
    for (const MeshRun& run : opaqueRuns) drawMeshes(run);

    // Blended: the quads were built above; draw the runs in order.
    if (runs.empty()) return;
    gl::Enable(GL_BLEND);
    // Blended things are still hidden by the opaque scene but write no depth, so they cannot hide
    // each other and all of them mix.
    gl::DepthMask(GL_FALSE);
    // Quad corners run anticlockwise when facing the camera, which the winding rule above would
    // cull.
    gl::Disable(GL_CULL_FACE);
    // The index buffer binding below is stored in the bound vertex array, so this one must be
    // bound before it.
    gl::BindVertexArray(quadVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVertices.size() * sizeof(QuadVertex)), quadVertices.data(),
                   GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(std::uint32_t)),
                   quadIndices.data(), GL_STREAM_DRAW);
    gl::UseProgram(quad.id);
    gl::UniformMatrix4fv(quad.viewProj, 1, GL_FALSE, viewProj.m);
    setFog(quad, eye);
    // Tracks which of the two programs is in use, starting with the quad program set above, so it
    // is switched only when the kind of run changes.
    bool meshProgram = false;
    for (const QuadRun& run : runs) {
      if (run.meshes.first) {   // See-through meshes show only their near side
        if (!meshProgram) gl::UseProgram(mesh.id);   // Its uniforms are still the camera's
        meshProgram = true;
        setBlend(false);
        gl::Enable(GL_CULL_FACE);
        drawMeshes(run.meshes);
        gl::Disable(GL_CULL_FACE);
        continue;
      }
      if (run.indexCount == 0) continue;
      if (meshProgram) {
        gl::UseProgram(quad.id);
        meshProgram = false;
      }
      gl::Uniform1i(quad.additive, run.additive ? 1 : 0);
      setBlend(run.additive);
      if (run.decal) {
        // Pulls the decal's depth slightly towards the viewer, so it passes the depth test evenly
        // on the surface it lies in instead of flickering with it.
        gl::Enable(GL_POLYGON_OFFSET_FILL);
        gl::PolygonOffset(-1.0f, -4.0f);
      }
      bindTexture(run.texture, false);
      // Bound again for each run, because drawMeshes() leaves the mesh's own vertex array bound.
      gl::BindVertexArray(quadVao);
      draw([&] {
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.firstIndex) * sizeof(std::uint32_t)));
      });
      if (run.decal) gl::Disable(GL_POLYGON_OFFSET_FILL);
    }
    // Restored so that later clears and opaque draws can write depth.
    gl::DepthMask(GL_TRUE);
  }

  int drawOverlay(const DrawList2D& list, Vec2 screen) {
    // Returns how many commands were drawn; an empty list leaves the OpenGL state untouched.
    if (list.commands.empty() || list.vertices.empty()) return 0;
    const int w = static_cast<int>(screen.x);
    const int h = static_cast<int>(screen.y);
    gl::Viewport(0, 0, w, h);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    setBlend(false);
    gl::UseProgram(quad.id);
    // Lets overlay vertices be given in pixels, through the same uniform the cameras use for their
    // matrices.
    const Mat4 pixels = Mat4::pixels(screen.x, screen.y);
    gl::UniformMatrix4fv(quad.viewProj, 1, GL_FALSE, pixels.m);
    // Uniforms stay with a program, so fog left on by the last camera would otherwise tint the
    // overlay.
    gl::Uniform1i(quad.fog, 0);
    gl::Uniform1i(quad.additive, 0);
    gl::BindVertexArray(overlayVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex2D)), list.vertices.data(),
                   GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                   list.indices.data(), GL_STREAM_DRAW);
    int drawn = 0;
    for (const DrawCommand2D& c : list.commands) {
      // Skips empty commands and those whose range runs past the index list, which would read
      // beyond the buffer.
      if (c.indexCount == 0 || c.firstIndex + c.indexCount > list.indices.size()) continue;
      // A clip of zero or negative width means no clipping. The other branch must switch the
      // scissor off, or the previous command's clip would still apply.
      if (c.clip.width > 0.0f) {
        gl::Enable(GL_SCISSOR_TEST);
        gl::Scissor(static_cast<GLint>(std::floor(c.clip.x)), static_cast<GLint>(std::floor(c.clip.y)),
                    static_cast<GLsizei>(std::ceil(c.clip.width)), static_cast<GLsizei>(std::ceil(c.clip.height)));
      } else {
        gl::Disable(GL_SCISSOR_TEST);
      }
      bindTexture(c.texture, false);
      draw([&] {
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.firstIndex) * sizeof(std::uint32_t)));
      });
      ++drawn;
    }
    gl::Disable(GL_SCISSOR_TEST);
    return drawn;
  }
};

// ---- The system ----

struct RenderSystem::Plan {
  // Gathered once per frame and shared by all cameras; their views are planned from it.
  Drawables drawables;
  // Only grows: unused views stay after `count`, so their own vectors keep their memory when a
  // camera goes and comes back.
  std::vector<CameraView> views;   // The first `count` are this frame's
  std::size_t count = 0;
};

RenderSystem::RenderSystem(Window& window) : window_(&window), plan_(std::make_unique<Plan>()) {
  screen_ = window.drawableSize();
  if (window.isOpen()) {
    // The GPU state is made only for an open window, since it needs an OpenGL context.
    gpu_ = std::make_unique<Gpu>(window.isGles());
    if (!gpu_->ok) log::warning("render: shaders unavailable; the window shows only the clear colour");
  } else {
    log::warning("render: the window is not open; drawing nothing");
    // Dropped so the later code takes its path without a window.
    window_ = nullptr;
  }
}

RenderSystem::RenderSystem(Vec2 screenPixels) : plan_(std::make_unique<Plan>()), screen_(screenPixels) {}

// Defined here, where Gpu and Plan are complete types, as their unique_ptr members need that to
// delete them.
RenderSystem::~RenderSystem() = default;

void RenderSystem::setScreenSize(Vec2 pixels) {
  // Held to at least one pixel each way, so a size of 0 becomes 1. With a window, onDraw() takes
  // the size from it instead.
  if (headless()) screen_ = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

void RenderSystem::setFullscreen(bool on) {
  // Remembered even without a window, so that fullscreen() can return what was asked for.
  fullscreen_ = on;
  // The window offers only a toggle, so it is called just when the state differs.
  if (window_ && window_->fullscreen() != on) window_->toggleFullscreen();
}

bool RenderSystem::fullscreen() const { return window_ ? window_->fullscreen() : fullscreen_; }

// Fog and ambient light set by one scene must not carry over into the next.
void RenderSystem::onSceneUnloading() { renderSettings().reset(); }

namespace {

// Adds what a camera's plan draws to the frame's instance and triangle counts.
void countPlanned(const CameraView& v, FrameReport& report) {
  // Called once per camera and added up, so a mesh seen by two cameras counts twice, as it is
  // drawn twice.
  for (const MeshItem* m : v.opaque) {
    ++report.instances;
    report.triangles += m->renderer->mesh->triangleCount();
  }
  for (const BlendItem& item : v.blended)
    if (item.kind == BlendKind::Mesh) {
      ++report.instances;
      report.triangles += item.mesh->renderer->mesh->triangleCount();
    }
  // Two triangles per quad; the long literal widens the product before it can overflow.
  report.triangles += 2LL * v.quads;
}

}  // namespace

void RenderSystem::onDraw() {
  if (headless() && !headlessPlanning_) {
    report_ = {};
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  // Read each frame, so a resized window is followed from the next draw.
  if (window_) screen_ = window_->drawableSize();
  Plan& plan = *plan_;
  detail::gather(plan.drawables);
  const DrawList2D& overlay = frameDrawList2D();
  report_ = {};
  plan.count = 0;
  for (Camera* cam : Camera::allCameras()) {
    // A view is added only when every existing one is taken. The reference below is fetched after
    // that, as growing may move the views.
    if (plan.views.size() <= plan.count) plan.views.emplace_back();
    CameraView& v = plan.views[plan.count++];
    detail::planCamera(*cam, plan.drawables, v);
    report_.passes.push_back({cam, static_cast<int>(v.opaque.size()), static_cast<int>(v.blended.size()), v.quads});
    countPlanned(v, report_);
  }
  for (const DrawCommand2D& c : overlay.commands) report_.triangles += c.indexCount / 3;
  // Run on both ways out below, so the time covers planning as well as drawing.
  const auto finish = [&] {
    report_.submitMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  if (!gpu_ || !gpu_->ok) {
    report_.overlayCommands = static_cast<int>(overlay.commands.size());
    if (gpu_) {   // A window without shaders still clears, so it never shows garbage
      gl::Viewport(0, 0, static_cast<GLsizei>(screen_.x), static_cast<GLsizei>(screen_.y));
      gl::ClearColor(0, 0, 0, 1);
      gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    finish();
    return;
  }
  Gpu& g = *gpu_;
  g.drawCalls = 0;
  g.drawSeconds = 0.0;
  // Copied once per frame, so all cameras of a frame are laid out the same way.
  g.instancing = instancing_;
  // The whole window starts black, so parts no camera covers are never stale.
  gl::Disable(GL_SCISSOR_TEST);
  gl::Viewport(0, 0, static_cast<GLsizei>(screen_.x), static_cast<GLsizei>(screen_.y));
  gl::ClearColor(0, 0, 0, 1);
  gl::DepthMask(GL_TRUE);
  g.timed([] { gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
  for (std::size_t i = 0; i < plan.count; ++i) g.drawCamera(plan.views[i], screen_);
  // The last camera leaves its scissor on, which would cut the overlay to that camera's area.
  gl::Disable(GL_SCISSOR_TEST);
  report_.overlayCommands = g.drawOverlay(overlay, screen_);
  report_.drawCalls = g.drawCalls;
  report_.driverDrawMilliseconds = 1000.0 * g.drawSeconds;
  gl::BindVertexArray(0);
  // Looking through every upload each frame would be waste, so it is done at frames 120, 240 and
  // so on, after drawing. A dead mesh or texture may therefore hold GPU memory for up to 120
  // frames.
  if (++g.frames % 120 == 0) {
    g.sweepMeshes();
    g.sweepTextures();
  }
  finish();
}

RgbImage RenderSystem::capture() const {
  const int w = static_cast<int>(screen_.x);
  const int h = static_cast<int>(screen_.y);
  // Starts out black, which is also the result where no camera clears to a colour.
  RgbImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 0)};
  if (w <= 0 || h <= 0) return out;
  if (gpu_) {
    // OpenGL ES promises only RGBA reads; rows come bottom first.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // RGBA rows are multiples of four bytes, so this alignment adds no padding and the buffer size
    // above is exact.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < h; ++y) {
      // Flips the picture to put the top row first: with h = 100, output row 0 comes from row 99.
      // The alpha byte is left out in the copy.
      const std::uint8_t* src = &rgba[static_cast<std::size_t>(h - 1 - y) * w * 4];
      std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * w * 3];
      for (int x = 0; x < w; ++x) {
        dst[x * 3 + 0] = src[x * 4 + 0];
        dst[x * 3 + 1] = src[x * 4 + 1];
        dst[x * 3 + 2] = src[x * 4 + 2];
      }
    }
    return out;
  }
  // Headless: what the cameras' clears would leave, each over its viewport in draw order.
  for (const Camera* cam : Camera::allCameras()) {
    // The other clear modes leave the colour as it was, so they add nothing to this picture.
    if (cam->clearFlags != ClearFlags::SolidColor) continue;
    const Rect r = cam->pixelRect();
    // Adding a half rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1 stays at 255.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); };
    const std::uint8_t c[3] = {byte(cam->backgroundColor.r), byte(cam->backgroundColor.g), byte(cam->backgroundColor.b)};
    // Both edges are held inside the image, so a viewport partly outside writes only its visible
    // part: -10 to 50 on a width of 40 fills 0 to 39. One wholly outside leaves an empty range.
    const int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, w);
    const int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.width)), 0, w);
    const int y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, h);
    const int y1 = std::clamp(static_cast<int>(std::lround(r.y + r.height)), 0, h);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* row = &out.rgb[static_cast<std::size_t>(h - 1 - y) * w * 3];   // Screen y grows upward
      for (int x = x0; x < x1; ++x) std::copy(c, c + 3, row + x * 3);
    }
  }
  return out;
}

}  // namespace ob

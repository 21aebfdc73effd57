/*
 * Turns planned views into OpenGL calls and owns the GL objects behind them. The constructor gets
 * two programs, one for meshes and one for quads, from kept binaries or by compiling. For each
 * camera, drawCamera lays out mesh instances and quads in shared vectors, uploads them together,
 * then draws the opaque runs followed by the blended ones in their planned order. drawOverlay uses
 * the quad program again with a pixel matrix. Meshes and textures are uploaded when first drawn,
 * or ahead of time, and cached by id until a sweep finds their source gone. The GL context must be
 * current throughout.
 */
#include "platform/render/render_gpu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/effect_textures.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/program_cache.h"
#include "platform/ui/sprite.h"

namespace ob {

using detail::BlendKind;
using detail::kFirstInstanceAttribute;
using detail::kInstanceAttributes;
using detail::kMeshFragment;
using detail::kMeshVertex;
using detail::kQuadFragment;
using detail::kQuadVertex;
using detail::kVertexColorAttribute;

RenderSystem::Gpu::Gpu(bool isGles, std::string programFolder) : gles(isGles), cacheFolder(std::move(programFolder)) {
  // Keeping programs needs a folder and both entry points, which may be null. Otherwise build just
  // compiles.
  if (!cacheFolder.empty() && gl::ProgramBinary && gl::GetProgramBinary) {
    GLint formats = 0;
    gl::GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    while (gl::GetError() != GL_NO_ERROR) formats = 0;   // A driver that does not know the question
    // A driver may have the entry points and still offer no format, in which case nothing could be
    // kept.
    binaries = formats > 0;
    const auto text = [](GLenum what) {
      // glGetString returns null on an error, and a std::string must not be built from that.
      const auto* s = reinterpret_cast<const char*>(gl::GetString(what));
      return std::string(s ? s : "");
    };
    driver = text(GL_VENDOR) + "\n" + text(GL_RENDERER) + "\n" + text(GL_VERSION);
  }
  // A name's place in the list is its attribute location, so the order must match the pointers set
  // in upload and drawMeshes. A matrix takes one location a column: aModel has 4 to 7,
  // aNormalMatrix 8 to 10, then aColor 11 and aEmissive 12. If the mesh program fails, the quad
  // program is not tried.
  ok = build(mesh, "mesh", kMeshVertex, kMeshFragment,
             {"aPos", "aNormal", "aUv", "aVertexColor", "aModel", "", "", "", "aNormalMatrix", "", "", "aColor", "aEmissive"}) &&
       build(quad, "quad", kQuadVertex, kQuadFragment, {"aPos", "aUv", "aColor"});
  if (!ok) return;
  makeStream(quadVao, quadVbo, quadIbo, false);
  makeStream(overlayVao, overlayVbo, overlayIbo, true);
  gl::GenBuffers(1, &instanceVbo);
}

// Must run while the context is still current. GL ignores the name 0 in these delete calls.
RenderSystem::Gpu::~Gpu() {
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

// GLSL wants #version before anything else, so the shader bodies must not carry their own. ES has
// no default float precision in fragment shaders, hence the second line there. build hashes this
// text too, so ES and desktop programs have different keys.
const char* RenderSystem::Gpu::versionLine() const {
  return gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

// Returns the shader even when it did not compile; the failure then shows as a failed link in
// compileAndLink, which is what callers test.
GLuint RenderSystem::Gpu::compile(GLenum kind, const char* body) {
  const char* sources[2] = {versionLine(), body};
  const GLuint s = gl::CreateShader(kind);
  gl::ShaderSource(s, 2, sources, nullptr);
  gl::CompileShader(s);
  GLint status = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &status);
  if (!status) {
    char text[1024] = {};
    gl::GetShaderInfoLog(s, sizeof text, nullptr, text);
    log::warning("render: shader does not compile: %s", text);
  }
  return s;
}

// Tries the kept file first, then compiles and tries to keep the result. On success p.id is a
// linked program with its uniforms located; false means that compiling or linking failed.
bool RenderSystem::Gpu::build(Program& p, const char* name, const char* vs, const char* fs,
                              std::initializer_list<const char*> attributes) {
  std::string bindings;
  // Empty names add their comma as well ("aModel,,,,"), so moving an attribute to another location
  // changes the hash and turns old files away.
  for (const char* a : attributes) bindings += std::string(a) + ",";
  const detail::ProgramKey key{driver, detail::programSourceHash({versionLine(), vs, fs, bindings})};
  const std::string file = binaries ? detail::programCacheFile(cacheFolder, name) : std::string();
  if (binaries) {
    detail::ProgramBinary kept;
    const detail::ProgramLoad load = detail::loadProgram(file, key, kept);
    if (load == detail::ProgramLoad::Loaded && linkKept(p, kept)) {
      ++programs.loaded;
      return ready(p);
    }
    // Counts a file that was refused on reading as well as one that read well but that linkKept
    // could not use. A missing file is no refusal.
    if (load != detail::ProgramLoad::Missing) ++programs.refused;
  }
  if (!compileAndLink(p, vs, fs, attributes)) return false;
  ++programs.compiled;
  // A program just kept is drawn with in its kept form, as every later start will draw with it:
  // a software driver compiles its per-draw variants of a program anew for each form, and keeps
  // them in its own disk cache only for the form they were made for.
  if (binaries) {
    detail::ProgramBinary kept;
    if (keep(p, file, key, kept)) {
      // linkKept overwrites p.id, and sets it to 0 on failure, so the compiled program is
      // remembered here: deleted if the kept form links, put back if not.
      const GLuint compiled = p.id;
      if (linkKept(p, kept)) gl::DeleteProgram(compiled);
      else p.id = compiled;
    }
  }
  return ready(p);
}

// On success p.id is a new linked program; on failure it is 0 and nothing is left behind. The
// caller deletes whatever p.id named before.
bool RenderSystem::Gpu::linkKept(Program& p, const detail::ProgramBinary& kept) {
  p.id = gl::CreateProgram();
  gl::ProgramBinary(p.id, kept.format, kept.bytes.data(), static_cast<GLsizei>(kept.bytes.size()));
  GLint status = 0;
  gl::GetProgramiv(p.id, GL_LINK_STATUS, &status);
  while (gl::GetError() != GL_NO_ERROR) status = 0;   // A format the driver no longer takes
  if (status) return true;
  log::info("render: the driver refused a kept shader program; compiling it");
  gl::DeleteProgram(p.id);
  p.id = 0;
  return false;
}

// Leaves the result in p.id even when linking fails; the destructor deletes it then.
bool RenderSystem::Gpu::compileAndLink(Program& p, const char* vs, const char* fs,
                                       std::initializer_list<const char*> attributes) {
  const GLuint v = compile(GL_VERTEX_SHADER, vs);
  const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
  p.id = gl::CreateProgram();
  gl::AttachShader(p.id, v);
  gl::AttachShader(p.id, f);
  GLuint location = 0;
  for (const char* a : attributes) {   // An empty name: the location is a matrix's further column
    // Bindings take effect at the next link, so they have to come before glLinkProgram, as does
    // the retrievable hint below.
    if (*a) gl::BindAttribLocation(p.id, location, a);
    ++location;
  }
  if (binaries && gl::ProgramParameteri) gl::ProgramParameteri(p.id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  gl::LinkProgram(p.id);
  // Attached shaders are only marked for deletion here and go when the program does.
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
  return true;
}

// Reads the linked program back into binary and writes it to the file. True means that binary is
// usable, even if the file could not be saved; programs.kept counts the saved ones alone.
bool RenderSystem::Gpu::keep(const Program& p, const std::string& file, const detail::ProgramKey& key,
                             detail::ProgramBinary& binary) {
  GLint length = 0;
  gl::GetProgramiv(p.id, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return false;
  binary.bytes.resize(static_cast<std::size_t>(length));
  GLsizei written = 0;
  GLenum format = 0;
  gl::GetProgramBinary(p.id, length, &written, &format, binary.bytes.data());
  if (gl::GetError() != GL_NO_ERROR || written <= 0) return false;
  // The driver may write fewer bytes than the length it announced, so the tail is cut off before
  // the binary is saved or loaded.
  binary.bytes.resize(static_cast<std::size_t>(written));
  binary.format = format;
  if (detail::saveProgram(file, key, binary)) ++programs.kept;
  return true;
}

// Uniform locations and values belong to one program object, so this runs after build has settled
// on the final p.id. The sampler is set to texture unit 0, which bindTexture relies on.
bool RenderSystem::Gpu::ready(Program& p) {
  p.locate();
  gl::UseProgram(p.id);
  gl::Uniform1i(p.texture, 0);
  return true;
}

// The vertex array records the attribute layout and the index buffer, so both are set while it is
// bound. Both layouts feed the quad program at locations 0 to 2; the overlay's positions have two
// floats, and GL fills in a missing z with 0.
void RenderSystem::Gpu::makeStream(GLuint& vao, GLuint& vbo, GLuint& ibo, bool overlay) {
  gl::GenVertexArrays(1, &vao);
  gl::GenBuffers(1, &vbo);
  gl::GenBuffers(1, &ibo);
  gl::BindVertexArray(vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  for (GLuint i = 0; i < 3; ++i) gl::EnableVertexAttribArray(i);
  if (overlay) {
    const GLsizei stride = sizeof(Vertex2D);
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

void RenderSystem::Gpu::freeMesh(MeshUpload& m) {
  gl::DeleteVertexArrays(1, &m.vao);
  gl::DeleteBuffers(1, &m.vbo);
  gl::DeleteBuffers(1, &m.ibo);
}

// Finds the mesh by id or uploads it. A cached mesh is returned without comparing its data, so
// changes to its arrays under the same id do not reach the GPU.
RenderSystem::Gpu::MeshUpload& RenderSystem::Gpu::upload(const MeshPtr& mesh) {
  auto it = meshes.find(mesh->id());
  if (it != meshes.end()) return it->second;
  const auto t0 = std::chrono::steady_clock::now();
  MeshUpload m;
  // Does not keep the mesh alive: sweepMeshes asks it whether the mesh has expired.
  m.source = mesh;
  m.count = static_cast<GLsizei>(mesh->indices.size());
  std::vector<float> interleaved;
  interleaved.reserve(mesh->positions.size() * 12);
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    const Vec3 p = mesh->positions[i];
    // Short or absent arrays are filled in per vertex: normal up, uv zero, colour white. White
    // leaves a colour it is multiplied with unchanged.
    const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3::up();
    const Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2{};
    const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
    // Twelve floats, 48 bytes a vertex: position at byte 0, normal at 12, uv at 24, colour at 32.
    // The pointers below must keep to this order.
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
  const GLsizei stride = 12 * sizeof(float);
  for (GLuint i = 0; i <= kVertexColorAttribute; ++i) gl::EnableVertexAttribArray(i);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  gl::VertexAttribPointer(kVertexColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  for (GLuint i = 0; i < kInstanceAttributes; ++i) {   // Pointed at the frame's instances by each draw
    gl::EnableVertexAttribArray(kFirstInstanceAttribute + i);
    // Divisor 1 moves these attributes on once per instance instead of once per vertex.
    gl::VertexAttribDivisor(kFirstInstanceAttribute + i, 1);
  }
  gl::BindVertexArray(0);
  ++meshUploads;
  uploadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return meshes.emplace(mesh->id(), m).first->second;
}

void RenderSystem::Gpu::sweepMeshes() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.source.expired()) {
      freeMesh(it->second);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
}

void RenderSystem::Gpu::sweepTextures() {
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->first != 0 && !textureImage(it->first)) {
      gl::DeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

// Leaves the texture bound with the wanted wrap mode, uploading it first if its version has
// changed. An id with no picture, or an empty one, becomes 0 and draws plain white.
void RenderSystem::Gpu::bindTexture(TextureId id, bool repeat) {
  // Taken before textureImage, so the time spent drawing a picture on first use counts as upload
  // time too.
  const auto t0 = std::chrono::steady_clock::now();
  const Image2D* image = textureImage(id);
  if (!image || image->width <= 0 || image->height <= 0) id = 0;
  // Plain white is uploaded 3 x 3, a size that is not a power of two like the interface's pictures:
  // a software driver makes a shader variant per kind of texture it samples, and a 1 x 1 white
  // quad (the dimming behind a pop-up) would otherwise cost its first frame one of its own.
  static const Image2D kPlainWhite{3, 3, std::vector<std::uint8_t>(3 * 3 * 4, 255)};
  if (id == 0) image = &kPlainWhite;
  TextureUpload& t = textures[id];
  const int version = textureVersion(id);
  if (t.id == 0) gl::GenTextures(1, &t.id);
  gl::BindTexture(GL_TEXTURE_2D, t.id);
  if (t.version != version) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image->rgba.data());
    // The smaller levels down to 1 x 1, made here rather than by glGenerateMipmap (render_internal.h).
    const Image2D* from = image;
    Image2D level;
    // The mipmap filter set below needs every level down to 1 x 1, or the texture is incomplete
    // and does not sample properly. A 256 x 64 picture gets 8 more levels, from 128 x 32 to 1 x 1.
    for (GLint n = 1; from->width > 1 || from->height > 1; ++n) {
      // From the second round on, from points at level itself; the call has finished reading it
      // before the assignment replaces it.
      level = detail::halvedImage(*from);
      gl::TexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
      from = &level;
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    t.version = version;
    t.repeat = !repeat;   // Forces the wrap mode below
    ++textureUploads;
    uploadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // Wrapping is a state of the texture, not of the draw. One picture used by meshes (repeat) and
  // by quads (clamp) is therefore switched each time the use changes.
  if (t.repeat != repeat) {
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.repeat = repeat;
  }
}

// Makes no GL call; false both for a texture not uploaded yet and for one whose picture has
// changed since.
bool RenderSystem::Gpu::textureCurrent(TextureId id) const {
  const auto it = textures.find(id);
  return it != textures.end() && it->second.version == textureVersion(id);
}

void RenderSystem::Gpu::uploadAhead(const std::vector<const MeshRenderer*>& waking, double budgetSeconds) {
  const auto began = std::chrono::steady_clock::now();
  const int before = meshUploads + textureUploads;
  for (const MeshRenderer* r : waking) {
    // The clock counts only once something has been uploaded, so each call gets at least one thing
    // done if anything is left. With a 2 ms budget and renderers costing 1 ms each, two are
    // uploaded and the third waits. Renderers already uploaded are passed over cheaply.
    if (meshUploads + textureUploads > before &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >= budgetSeconds)
      return;
    upload(r->mesh);
    // As a draw binds it (drawMeshes), so the draw finds it as it left it.
    if (const TextureId t = r->material.texture; !textureCurrent(t) && textureImage(t)) bindTexture(t, true);
  }
}

// glUniform writes to the program in use, so p must be the current one.
void RenderSystem::Gpu::setFog(const Program& p, Vec3 eye) {
  gl::Uniform3f(p.eye, eye.x, eye.y, eye.z);
  gl::Uniform1i(p.fog, renderSettings().fog ? 1 : 0);
  gl::Uniform2f(p.fogRange, renderSettings().fogStart, renderSettings().fogEnd);
  const Color f = renderSettings().fogColor;
  gl::Uniform3f(p.fogColor, f.r, f.g, f.b);
}

void RenderSystem::Gpu::setBlend(bool additive) {
  if (additive)
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
  else
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Needs the mesh program in use and instanceVbo filled with the camera's instances. Mesh and
// material come from the run's first item and stand for the whole run, since its items have equal
// draw keys.
void RenderSystem::Gpu::drawMeshes(const MeshRun& run) {
  const MeshRenderer& r = *run.first->renderer;
  const MeshUpload& m = upload(r.mesh);
  const Material& mat = r.material;
  gl::Uniform2f(mesh.uvScale, mat.textureScale.x, mat.textureScale.y);
  gl::Uniform1i(mesh.lit, mat.lit ? 1 : 0);
  bindTexture(mat.texture, true);
  gl::BindVertexArray(m.vao);
  // glVertexAttribPointer takes the buffer bound at that moment, and upload may have left the
  // mesh's own vertex buffer bound.
  gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const GLsizei stride = sizeof(Instance);
  // GL 3.3 and ES 3.0 have no draw call that takes a first instance, so the pointers are moved
  // instead: a run starting at instance 10 begins 10 x sizeof(Instance) bytes in.
  const std::uintptr_t base = static_cast<std::uintptr_t>(run.firstInstance) * sizeof(Instance);
  const auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
  // One attribute a column: the model matrix has four columns 16 bytes apart, the normal matrix
  // three columns 12 bytes apart.
  for (GLuint c = 0; c < 4; ++c)
    gl::VertexAttribPointer(kFirstInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 4 * sizeof(float)));
  for (GLuint c = 0; c < 3; ++c)
    gl::VertexAttribPointer(kFirstInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
  gl::VertexAttribPointer(kFirstInstanceAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  gl::VertexAttribPointer(kFirstInstanceAttribute + 8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emissive)));
  draw([&] { gl::DrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count)); });
}

void RenderSystem::Gpu::useMeshProgram(const Mat4& viewProj, Vec3 eye) {
  gl::UseProgram(mesh.id);
  gl::UniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, viewProj.m);
  // Without a main light the colour stays black, so this direction adds no light and just gives
  // the shader a unit vector.
  Vec3 dir = Vec3{0.3f, -1.0f, 0.5f}.normalized();
  Color c = Color::black();
  if (const Light* light = Light::main()) {
    dir = light->transform().forward();
    c = light->color;
    c = {c.r * light->intensity, c.g * light->intensity, c.b * light->intensity, 1.0f};
  }
  gl::Uniform3f(mesh.lightDir, dir.x, dir.y, dir.z);
  gl::Uniform3f(mesh.lightColor, c.r, c.g, c.b);
  const Color a = renderSettings().ambientLight;
  gl::Uniform3f(mesh.ambient, a.r, a.g, a.b);
  setFog(mesh, eye);
}

// Groups the items by draw key with a counting sort: count each group, sort the groups, give each
// its range of instances, then copy the items in. With base 0 and sorted groups of 2 and 3 items,
// the ranges start at 0 and 2 and five instances are laid out. Items of one group keep their order
// from the plan.
void RenderSystem::Gpu::layOutOpaque(const std::vector<const MeshItem*>& opaque) {
  groupKeys.clear();
  groupOf.clear();
  groupSize.clear();
  std::uint32_t last = 0;
  for (const MeshItem* item : opaque) {
    const DrawKey key(*item);
    // Tries the previous item's group before searching the rest, so neighbours with equal keys
    // cost one comparison.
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
  std::sort(groupOrder.begin(), groupOrder.end(), [&](std::uint32_t a, std::uint32_t b) { return groupKeys[a] < groupKeys[b]; });
  const auto base = static_cast<std::uint32_t>(instances.size());
  groupNext.assign(groupKeys.size(), 0);
  std::uint32_t at = base;
  for (const std::uint32_t g : groupOrder) {
    groupNext[g] = at;
    at += groupSize[g];
  }
  instances.resize(at);
  firstOf.assign(groupKeys.size(), nullptr);
  for (std::size_t i = 0; i < opaque.size(); ++i) {
    const std::uint32_t g = groupOf[i];
    if (!firstOf[g]) firstOf[g] = opaque[i];
    // groupNext is the group's write position and ends up one past its range, which is why the
    // starts are counted again from base below.
    instances[groupNext[g]++] = opaque[i]->instance;
  }
  at = base;
  for (const std::uint32_t g : groupOrder) {
    if (instancing) {
      opaqueRuns.push_back({firstOf[g], at, groupSize[g]});
    } else {
      // The same instances in the same order, with one run and so one draw call each.
      for (std::uint32_t k = 0; k < groupSize[g]; ++k) opaqueRuns.push_back({firstOf[g], at + k, 1});
    }
    at += groupSize[g];
  }
}

// Continues the last run if it is a quad run with the same state, otherwise opens a new one.
// Earlier runs are not searched, because joining them would draw this quad out of its far-to-near
// place. Must be called before addQuad, which adds to the last run.
void RenderSystem::Gpu::beginRun(TextureId texture, bool additive, bool decal) {
  const auto first = static_cast<std::uint32_t>(quadIndices.size());
  if (!runs.empty() && !runs.back().meshes.first && runs.back().texture == texture && runs.back().additive == additive &&
      runs.back().decal == decal)
    return;
  runs.push_back({texture, additive, decal, first, 0, {}});
}

void RenderSystem::Gpu::addQuad(const Vec3 corners[4], const Vec2 uvs[4], Color color) {
  const auto base = static_cast<std::uint32_t>(quadVertices.size());
  for (int i = 0; i < 4; ++i) quadVertices.push_back({corners[i], uvs[i], color});
  // Two triangles sharing the diagonal from corner 0 to corner 2; a second quad has base 4 and
  // gets 4, 5, 6, 4, 6, 7.
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) quadIndices.push_back(base + i);
  runs.back().indexCount += 6;
}

// c is the centre, a half the width and b half the height. With a to the right and b up, the order
// is bottom left, bottom right, top right, top left, matching kUvs in addBlended, where v grows
// downward.
void RenderSystem::Gpu::corners(Vec3 c, Vec3 a, Vec3 b, Vec3 out[4]) {
  out[0] = c - a - b;
  out[1] = c + a - b;
  out[2] = c + a + b;
  out[3] = c - a + b;
}

void RenderSystem::Gpu::addBlended(const BlendItem& item, const Camera& cam) {
  static constexpr Vec2 kUvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const Transform& ct = cam.transform();
  const Vec3 camRight = ct.right();
  const Vec3 camUp = ct.up();
  const Vec3 eye = ct.position();
  switch (item.kind) {
    case BlendKind::Mesh: {
      const MeshItem& m = *item.mesh;
      // Joins only the run just before it, so that items in between keep their place in the depth
      // order.
      const bool joins = instancing && !runs.empty() && runs.back().meshes.first && DrawKey(*runs.back().meshes.first) == DrawKey(m);
      if (joins)
        ++runs.back().meshes.count;
      else
        runs.push_back({0, false, false, 0, 0, {&m, static_cast<std::uint32_t>(instances.size()), 1}});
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
      beginRun(d.texture ? d.texture : effectTexture(EffectTexture::BulletHole), false, true);
      addQuad(q, kUvs, d.currentColor());
      break;
    }
    case BlendKind::Billboard: {
      const auto& b = static_cast<const Billboard&>(*item.component);
      const Vec3 s = b.transform().lossyScale();
      Vec3 q[4];
      // Uses the camera's axes rather than the billboard's own, so it lies parallel to the picture
      // whatever its rotation; its scale still counts.
      corners(b.transform().position(), camRight * (0.5f * b.size.x * s.x), camUp * (0.5f * b.size.y * s.y), q);
      beginRun(b.texture ? b.texture : effectTexture(EffectTexture::SoftDot), b.blend == ParticleBlend::Additive, false);
      addQuad(q, kUvs, b.color);
      break;
    }
    case BlendKind::Effect: {
      const auto& e = static_cast<const ParticleSystem&>(*item.component);
      const ParticleSettings& s = e.settings;
      // Opened even when there are no particles; drawCamera skips a run without indices.
      beginRun(s.customTexture ? s.customTexture : effectTexture(s.texture), s.blend == ParticleBlend::Additive, false);
      for (const Particle& p : e.particles()) {
        const Vec3 c = e.worldPosition(p);
        const float size = e.size(p);
        Vec3 a = camRight * (0.5f * size);
        Vec3 b = camUp * (0.5f * size);
        if (s.stretch > 0.0f) {
          const Vec3 v = s.worldSpace ? p.velocity : e.transform().transformDirection(p.velocity);
          const Vec3 toEye = (eye - c).normalized();
          const Vec3 along = projectOnPlane(v, toEye);
          // A particle flying almost straight at or away from the eye has no direction on screen
          // to stretch along, so it keeps the plain camera-facing square.
          if (along.sqrLength() > 1e-6f) {
            const Vec3 dir = along.normalized();
            a = cross(dir, toEye).normalized() * (0.5f * size);
            // Length grows with the full speed, not the part seen across the view: size 0.1, speed
            // 10 and stretch 0.05 give a half length of 0.5 x (0.1 + 0.5) = 0.3. The width stays
            // at size.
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
      sp.worldCorners(q);
      sp.uvCorners(uv);
      beginRun(sp.sprite.texture, false, false);
      addQuad(q, uv, sp.color);
      break;
    }
  }
}

// Sets the GL state it depends on itself, as the overlay and earlier cameras leave theirs behind.
// The shared vectors are refilled for each camera, so its drawing must be finished here before the
// next one starts.
void RenderSystem::Gpu::drawCamera(const CameraView& v, Vec2 screen) {
  const Camera& cam = *v.camera;
  const Rect px = cam.pixelRect();
  const int x = static_cast<int>(std::lround(px.x));
  const int y = static_cast<int>(std::lround(px.y));
  const int w = static_cast<int>(std::lround(px.width));
  const int h = static_cast<int>(std::lround(px.height));
  if (w <= 0 || h <= 0 || screen.x <= 0.0f) return;
  gl::Viewport(x, y, w, h);
  // The viewport does not limit glClear; the scissor does, and keeps this clear off the other
  // cameras' parts of the window.
  gl::Enable(GL_SCISSOR_TEST);
  gl::Scissor(x, y, w, h);
  gl::DepthMask(GL_TRUE);
  if (cam.clearFlags == ClearFlags::SolidColor) {
    const Color c = cam.backgroundColor;
    gl::ClearColor(c.r, c.g, c.b, 1.0f);
    timed([] { gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
  } else if (cam.clearFlags == ClearFlags::DepthOnly) {
    timed([] { gl::Clear(GL_DEPTH_BUFFER_BIT); });
  }
  const Mat4 viewProj = v.projection * v.view;
  const Vec3 eye = cam.transform().position();

  // Every instance of the camera's frame is laid out first, so one upload serves every run.
  instances.clear();
  opaqueRuns.clear();
  layOutOpaque(v.opaque);
  quadVertices.clear();
  quadIndices.clear();
  runs.clear();
  for (const BlendItem& item : v.blended) addBlended(item, cam);
  if (!instances.empty()) {
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Replaces the buffer's whole storage, so the driver need not wait for earlier draws that
    // still read the old contents.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
  }

  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::Disable(GL_BLEND);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  // Front faces wind clockwise on screen, so a mesh wound the other way would lose its near side
  // to culling.
  gl::FrontFace(GL_CW);
  useMeshProgram(viewProj, eye);
  for (const MeshRun& run : opaqueRuns) drawMeshes(run);

  // Blended: the quads were built above; draw the runs in order.
  if (runs.empty()) return;
  gl::Enable(GL_BLEND);
  // Blended items are still hidden by opaque ones but write no depth, so they do not cut each
  // other out.
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  // The index buffer binding belongs to the bound vertex array. Without this line the quad indices
  // would replace those of the last mesh drawn.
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
    // Left by an effect without particles; skipping it saves a draw call.
    if (run.indexCount == 0) continue;
    if (meshProgram) {
      gl::UseProgram(quad.id);
      meshProgram = false;
    }
    gl::Uniform1i(quad.additive, run.additive ? 1 : 0);
    setBlend(run.additive);
    if (run.decal) {
      gl::Enable(GL_POLYGON_OFFSET_FILL);
      // Negative offsets pull the decal's depth towards the viewer, so it does not flicker against
      // the surface it lies on.
      gl::PolygonOffset(-1.0f, -4.0f);
    }
    bindTexture(run.texture, false);
    // A mesh run in between leaves its own vertex array bound.
    gl::BindVertexArray(quadVao);
    draw([&] {
      gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.firstIndex) * sizeof(std::uint32_t)));
    });
    if (run.decal) gl::Disable(GL_POLYGON_OFFSET_FILL);
  }
  // Must be on again before the next camera's or frame's depth clear, which would otherwise do
  // nothing.
  gl::DepthMask(GL_TRUE);
}

// Draws the commands in list order, so later ones cover earlier ones, and returns how many were
// drawn.
int RenderSystem::Gpu::drawOverlay(const DrawList2D& list, Vec2 screen) {
  if (list.commands.empty() || list.vertices.empty()) return 0;
  const int w = static_cast<int>(screen.x);
  const int h = static_cast<int>(screen.y);
  gl::Viewport(0, 0, w, h);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  setBlend(false);
  gl::UseProgram(quad.id);
  const Mat4 pixels = Mat4::pixels(screen.x, screen.y);
  gl::UniformMatrix4fv(quad.viewProj, 1, GL_FALSE, pixels.m);
  // The program still holds the last camera's fog and additive settings, which must not reach the
  // interface.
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
    // Skips empty commands and those reaching past the end of the index list, which would make GL
    // read outside the buffer.
    if (c.indexCount == 0 || c.firstIndex + c.indexCount > list.indices.size()) continue;
    // A clip width of 0 or less means no clipping. The rectangle goes to glScissor as it is, so
    // its y counts from the bottom of the window.
    if (c.clip.width > 0.0f) {
      gl::Enable(GL_SCISSOR_TEST);
      // Whole pixels, with the corner rounded down and the size up: x 10.6 and width 20.2 give
      // columns 10 to 30.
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

}  // namespace ob

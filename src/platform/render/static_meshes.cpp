// Merging static geometry: the opaque meshes of a subtree that never moves become a few large
// meshes, one per shading and patch of ground, each vertex carrying its renderer's colour.
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/render/matrix.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render.h"

namespace ob {
namespace {

// Metres of ground one merged mesh covers at most, so a view culls the patches behind it.
constexpr float kPatchSize = 40.0f;

// What the renderers merged into one mesh share: shading set per draw call and a patch of ground.
using MergeKey = std::tuple<bool, float, float, float, TextureId, float, float, int, int>;

MergeKey keyOf(const MeshRenderer& r, Vec3 centre) {
  const Material& m = r.material;
  return {m.lit,
          m.emissive.r,
          m.emissive.g,
          m.emissive.b,
          m.texture,
          m.textureScale.x,
          m.textureScale.y,
          static_cast<int>(std::floor(centre.x / kPatchSize)),
          static_cast<int>(std::floor(centre.z / kPatchSize))};
}

Mat4 worldMatrix(const Transform& t) { return Mat4::trs(t.position(), t.rotation(), t.lossyScale()); }

// Appends a renderer's mesh to `into`, carried by `toRoot` (its model matrix in the root's frame).
void append(Mesh& into, const MeshRenderer& r, const Mat4& toRoot) {
  const Mesh& from = *r.mesh;
  const Mat4 normals = normalMatrix(toRoot);
  const auto base = static_cast<std::uint32_t>(into.positions.size());
  for (std::size_t i = 0; i < from.positions.size(); ++i) {
    into.positions.push_back(toRoot.transformPoint(from.positions[i]));
    into.normals.push_back(normals.transformDirection(i < from.normals.size() ? from.normals[i] : Vec3::up()));
    into.uvs.push_back(i < from.uvs.size() ? from.uvs[i] : Vec2{});
    const Color c = i < from.colors.size() ? from.colors[i] : Color::white();
    const Color tint = r.material.color;
    into.colors.push_back({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
  }
  for (const std::uint32_t index : from.indices) into.indices.push_back(base + index);
}

}  // namespace

int mergeStaticMeshes(GameObject& root) {
  std::vector<MeshRenderer*> renderers;
  root.getComponentsInChildren(renderers);
  const Mat4 fromRoot = worldMatrix(root.transform()).inverse();
  std::map<MergeKey, std::pair<std::shared_ptr<Mesh>, Material>> merged;
  int count = 0;
  for (MeshRenderer* r : renderers) {
    if (!r->enabled() || !r->mesh || r->mesh->indices.empty() || r->material.color.a < 1.0f) continue;
    const Vec3 centre = r->transform().transformPoint((r->mesh->boundsMin() + r->mesh->boundsMax()) * 0.5f);
    auto& [mesh, material] = merged[keyOf(*r, centre)];
    if (!mesh) {
      mesh = std::make_shared<Mesh>();
      material = r->material;
      material.color = Color::white();
    }
    append(*mesh, *r, fromRoot * worldMatrix(r->transform()));
    r->setEnabled(false);
    ++count;
  }
  for (auto& [key, entry] : merged) {
    GameObject* o = createObject("StaticMeshes", &root);
    o->addComponent<MeshRenderer>(std::move(entry.first), entry.second);
  }
  return count;
}

}  // namespace ob

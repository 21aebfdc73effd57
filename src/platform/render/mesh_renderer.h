// MeshRenderer: draws a shared mesh with a material at its object's transform.
// Drawn by every camera while the component is active and enabled and has a mesh; a material
// colour with alpha below 1 is drawn blended, after the opaque objects, farthest first.
// Lifecycle: values only; the renderer uploads the mesh on first use.
#pragma once
#include "platform/core/draw2d.h"
#include "platform/core/scene.h"
#include "platform/render/mesh.h"

namespace ob {

struct Material {
  Color color = Color::white();     // Multiplies the texture; alpha < 1 draws blended
  bool lit = true;                  // False: colour as is, no light or ambient
  Color emissive = Color::black();  // Added after lighting (alpha ignored)
  TextureId texture = 0;            // From the texture registry; 0 plain white
  Vec2 textureScale{1.0f, 1.0f};    // Repeats of the texture across the mesh's uvs
};

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr m, Material mat) : mesh(std::move(m)), material(mat) {}
  MeshPtr mesh;
  Material material;
};

}  // namespace ob

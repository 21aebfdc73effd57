// The renderer's shaders: lit, instanced meshes with fog, and blended textured quads.
#include "platform/render/render_internal.h"

namespace ob::detail {

// The normal has its own matrix because the model matrix would tilt it under an uneven scale; its
// length is left to the fragment shader. Colour and emissive are flat, so one vertex decides them
// for the whole triangle. Merged static meshes keep their tints this way: the instance colour is
// white and the vertex colour carries the rest.
const char* const kMeshVertex = R"(
in vec3 aPos;
in vec3 aNormal;
in vec2 aUv;
in vec4 aVertexColor;
in mat4 aModel;          // Per instance from here on
in mat3 aNormalMatrix;
in vec4 aColor;
in vec3 aEmissive;
uniform mat4 uViewProj;
uniform vec2 uUvScale;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
flat out vec4 vColor;
flat out vec3 vEmissive;
void main() {
  vec4 world = aModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = aNormalMatrix * aNormal;
  vUv = aUv * uUvScale;
  vColor = aColor * aVertexColor;
  vEmissive = aEmissive;
  gl_Position = uViewProj * world;
}
)";

// Interpolation shortens normals, hence the normalize. Emissive joins after lighting but before
// fog, so glowing surfaces fade with distance too. With a fog range of 10 to 50, a fragment 30
// away gets f = 0.5; the 0.001 floor avoids a division by zero when both ends are equal.
const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
flat in vec4 vColor;
flat in vec3 vEmissive;
uniform sampler2D uTexture;
uniform int uLit;
uniform vec3 uLightDir;      // The way the light travels
uniform vec3 uLightColor;    // Colour times intensity
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uFog;
uniform vec2 uFogRange;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec4 base = vColor * texture(uTexture, vUv);
  vec3 rgb = base.rgb;
  if (uLit != 0) {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    rgb = base.rgb * (uAmbient + uLightColor * diffuse);
  }
  rgb += vEmissive;
  if (uFog != 0) {
    float f = clamp((distance(vWorld, uEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, base.a);
}
)";

// Corners arrive in world space, so quads of different objects can share one draw call without a
// matrix each.
const char* const kQuadVertex = R"(
in vec3 aPos;
in vec2 aUv;
in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Additive quads fade towards black in fog, since mixing in the fog colour would brighten what
// lies behind: at f = 0.75 a quarter of their light remains.
const char* const kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform vec3 uEye;
uniform int uFog;
uniform vec2 uFogRange;
uniform vec3 uFogColor;
uniform int uAdditive;
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  if (uFog != 0) {
    float f = clamp((distance(vWorld, uEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    if (uAdditive != 0) c.rgb *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f);
  }
  fragColor = c;
}
)";

}  // namespace ob::detail

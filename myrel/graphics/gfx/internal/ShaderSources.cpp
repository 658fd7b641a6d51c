/*
 * Holds the GLSL text of two programs, one for fixed-function drawing and one for sprites. In
 * each, the vertex stage hands its outputs to the fragment stage by name, so a `v...` variable
 * must be renamed in both strings together. Each string starts with #version, which GLSL lets only
 * blank space and comments precede.
 */
#include "myrel/graphics/gfx/internal/ShaderSources.h"

namespace Myrel::ContentManagement::gfx::ShaderSources {

// The light arrays have 8 entries, so uLightCount must stay within 0 ... 8. Light directions are
// used at the length given; normals are too unless uNormalize is set, so a matrix that doubles
// them doubles the diffuse term before the clamp.
const char* const kFixedFunctionVertex = R"(#version 450 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

uniform mat4 uWorldViewProjection;
uniform mat3 uNormalMatrix;
uniform bool uLighting;
uniform bool uNormalize;
uniform vec4 uAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform int uLightCount;
uniform vec3 uLightDirection[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];

out vec4 vDiffuse;
out vec2 vTexCoord;

void main() {
  gl_Position = uWorldViewProjection * vec4(inPosition, 1.0);
  vTexCoord = inTexCoord;
  if (!uLighting) {
    vDiffuse = vec4(1.0);
    return;
  }
  vec3 n = uNormalMatrix * inNormal;
  if (uNormalize) n = normalize(n);
  vec3 ambient = uAmbient.rgb;
  vec3 diffuse = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    ambient += uLightAmbient[i].rgb;
    diffuse += uLightDiffuse[i].rgb * max(dot(n, -uLightDirection[i]), 0.0);
  }
  vec3 colour = uMaterialEmissive.rgb + uMaterialAmbient.rgb * ambient + uMaterialDiffuse.rgb * diffuse;
  vDiffuse = vec4(clamp(colour, 0.0, 1.0), clamp(uMaterialDiffuse.a, 0.0, 1.0));
}
)";

// Alpha has no early exit of its own: a disabled alpha stage falls through Combine to the vertex
// alpha, as an unknown operation does. Only the first colour argument disables an untextured
// stage. Modulating vertex colour (argument 1) by the missing texel (argument 2) gives black.
const char* const kFixedFunctionFragment = R"(#version 450 core
in vec4 vDiffuse;
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;

out vec4 outColor;

const int kDisable = 1;
const int kSelectArg1 = 2;
const int kSelectArg2 = 3;
const int kModulate = 4;
const int kTexture = 2;

vec4 Argument(int argument, vec4 texel) { return argument == kTexture ? texel : vDiffuse; }

vec4 Combine(int op, int argument1, int argument2, vec4 texel) {
  if (op == kSelectArg1) return Argument(argument1, texel);
  if (op == kSelectArg2) return Argument(argument2, texel);
  if (op == kModulate) return Argument(argument1, texel) * Argument(argument2, texel);
  return vDiffuse;
}

void main() {
  vec4 texel = uHasTexture ? texture(uTexture, vTexCoord) : vec4(0.0, 0.0, 0.0, 1.0);
  bool disabled = uColorOp == kDisable || (!uHasTexture && uColorArg1 == kTexture);
  if (disabled) {
    outColor = vDiffuse;
    return;
  }
  vec3 colour = Combine(uColorOp, uColorArg1, uColorArg2, texel).rgb;
  float alpha = Combine(uAlphaOp, uAlphaArg1, uAlphaArg2, texel).a;
  outColor = vec4(colour, alpha);
}
)";

// Maps pixels to clip space and flips y. On an 800 x 600 back buffer, corner (0, 0) becomes (-1,
// 1), the top left, and (800, 600) becomes (1, -1).
const char* const kSpriteVertex = R"(#version 450 core
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;

uniform vec2 uBackBufferSize;

out vec2 vTexCoord;

void main() {
  vec2 ndc = inPosition / uBackBufferSize * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
  vTexCoord = inTexCoord;
}
)";

// The product covers alpha too, so uColor can fade a sprite; all ones leave the texel unchanged.
const char* const kSpriteFragment = R"(#version 450 core
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform vec4 uColor;

out vec4 outColor;

void main() { outColor = texture(uTexture, vTexCoord) * uColor; }
)";

}  // namespace Myrel::ContentManagement::gfx::ShaderSources

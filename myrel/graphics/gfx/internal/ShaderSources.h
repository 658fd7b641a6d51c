#pragma once

namespace Myrel::ContentManagement::gfx::ShaderSources {

// The fixed-function pipeline the device reproduces. Matrices are uploaded as Direct3D keeps them
// (row-major, for row vectors), which GLSL reads as their transposes, so `M * v` here is `v * M`
// there.
//
// Vertex stage: position through world, view and projection; without lighting the vertex colour
// is opaque white; with it, emissive + material ambient x (ambient state + the lights' ambient)
// + material diffuse x the lights' diffuse x max(0, N . -direction), per vertex in view space,
// clamped, with the material's diffuse alpha.
extern const char* const kFixedFunctionVertex;
// Texture stage 0: disable, select argument 1 or 2, or modulate, of the vertex colour and the
// texel, for colour and alpha apart. Without a texture the texel is opaque black, and a stage
// whose first colour argument is the texel is disabled, as the reference rasteriser does.
extern const char* const kFixedFunctionFragment;

// Screen-space quads of the sprite: corners in back-buffer pixels (y downwards), the texel
// modulated by one colour.
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;

}  // namespace Myrel::ContentManagement::gfx::ShaderSources

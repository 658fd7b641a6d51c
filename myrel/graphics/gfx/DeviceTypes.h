#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"

// The values the device takes, numbered as Direct3D 9 numbers them, so that the numbers the
// previews set keep their meaning.
namespace Myrel::ContentManagement::gfx {

// A rectangle of pixels: left and top inside, right and bottom just outside; y grows downwards
// from the top row.
struct MYREL_CM_API Rect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const Rect&) const = default;
};

// A colour as four floats, 0 ... 1 in each channel (values outside are allowed, as in lights).
struct MYREL_CM_API ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};

// 0xAARRGGBB.
using Color = uint32_t;

enum class TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

enum class ClearFlags : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 };

// The render states the device follows; any other raises Myrel::Error.
enum class RenderState : uint32_t {
  ZEnable = 7,             // 0 off, 1 z-buffer, 2 w-buffer (drawn as a z-buffer)
  ZWriteEnable = 14,       // 0 or 1
  SrcBlend = 19,           // Blend
  DestBlend = 20,          // Blend
  CullMode = 22,           // Cull
  ZFunc = 23,              // Compare
  DitherEnable = 26,       // kept, no effect on an 8-bit back buffer
  AlphaBlendEnable = 27,   // 0 or 1
  SpecularEnable = 29,     // kept; specular highlights are not drawn
  Lighting = 137,          // 0 or 1
  Ambient = 139,           // Color
  NormalizeNormals = 143,  // 0 or 1
  BlendOp = 171,           // BlendOp
};

enum class Blend : uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
};

enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

// Which triangles are not drawn: those whose corners run clockwise or counter-clockwise on the
// screen (y downwards).
enum class Cull : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };

enum class Compare : uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

// The texture stage states of stage 0 the device follows; any other raises Myrel::Error.
enum class TextureStageState : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
};

enum class TextureOp : uint32_t { Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4 };

// An argument of a texture stage: the lit vertex colour, the stage before (the vertex colour at
// stage 0), or the texel.
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };

enum class SamplerState : uint32_t { AddressU = 1, AddressV = 2, MagFilter = 5, MinFilter = 6, MipFilter = 7 };

enum class TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };

enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

// A light as Direct3D 9 describes one. The device draws directional lights: diffuse and ambient
// colour and the direction count; the other fields are kept.
struct MYREL_CM_API DeviceLight {
  LightType Type = LightType::Directional;
  ColorValue Diffuse;
  ColorValue Specular;
  ColorValue Ambient;
  Vector3 Position;
  Vector3 Direction;
  float Range = 0;
  float Falloff = 0;
  float Attenuation0 = 0;
  float Attenuation1 = 0;
  float Attenuation2 = 0;
  float Theta = 0;
  float Phi = 0;
};

// The material colours that lit vertices take.
struct MYREL_CM_API DeviceMaterial {
  ColorValue Diffuse;
  ColorValue Ambient;
  ColorValue Specular;
  ColorValue Emissive;
  float Power = 0;
};

enum class PrimitiveType : uint32_t { TriangleList = 4 };

// Vertex format bits; the device draws one format, a position, a normal and one pair of texture
// coordinates, 32 bytes a vertex.
enum class VertexFormat : uint32_t { PositionNormalTexture = 0x112 };

}  // namespace Myrel::ContentManagement::gfx

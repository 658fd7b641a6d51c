#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

class GfxTexture;
class PresentationTarget;
class Sprite;

// The graphics device: one OpenGL 4.5 core context of its own (made through EGL, without a
// window, on Mesa's llvmpipe where there is no GPU) drawing into a back buffer of 1024 x 1024
// pixels (8-bit colour, 16-bit depth) with the fixed-function pipeline of Direct3D 9: per-vertex
// ambient and diffuse light from directional lights with material colours, one texture stage,
// alpha blending, depth test and culling, all set by state numbers as Direct3D numbers them.
// Presentation copies a rectangle of the back buffer into a presentation target.
//
// Thread-safe: every operation takes the device's lock, a re-entrant lock owned by a thread, so a
// call from another thread than the one holding it waits. A thread holds the lock across a
// sequence of calls with Lock and Unlock (see DXHandler, which owns the one device of the process).
// Raises Myrel::Error for a state or value the device does not follow; in debug builds every
// OpenGL error is raised as Myrel::Error naming the call.
class MYREL_CM_API Device {
 public:
  static constexpr int32_t kBackBufferWidth = 1024;
  static constexpr int32_t kBackBufferHeight = 1024;

  // Makes the context and the back buffer. Raises Myrel::Error "no OpenGL 4.5 device: ..."
  // naming what is missing when there is no EGL display or no OpenGL 4.5 core context.
  // `compressedTextures` false decodes DXT textures on the processor even where the driver could
  // sample them compressed, as a driver without S3TC makes the device do.
  static std::unique_ptr<Device> Create(bool compressedTextures = true);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Re-entrant; Unlock raises Myrel::Error on a thread that does not hold the lock.
  void Lock();
  void Unlock();

  // `flags`: a combination of ClearFlags. Clears the whole back buffer (the viewport).
  void Clear(uint32_t flags, Color color, float z, uint32_t stencil);
  void BeginScene();
  void EndScene();
  // Copies `source` of the back buffer into `destination` of `target`. Both have the same size;
  // the part of `source` outside the back buffer is cut off (and the destination with it), an
  // empty rectangle presents nothing.
  void Present(const Rect& source, PresentationTarget& target, const Rect& destination);

  void SetTransform(TransformState state, const Matrix& matrix);
  void SetRenderState(RenderState state, uint32_t value);
  void SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value);
  void SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value);
  // Lights 0 ... 7, directional only.
  void SetLight(uint32_t index, const DeviceLight& light);
  void LightEnable(uint32_t index, bool enable);
  void SetMaterial(const DeviceMaterial& material);
  // The texture of stage 0, or none. The device keeps its own copy of the levels (made on first
  // use and kept with the texture until its levels change), so the texture may be changed or
  // destroyed afterwards; DXT1 and DXT3 levels are kept compressed where the driver can sample
  // them (UsesCompressedTextures), decoded otherwise.
  void SetTexture(uint32_t stage, const GfxTexture* texture);
  void SetFVF(uint32_t fvf);
  // The vertices (from `offset` bytes on) are copied at once; `stride` is 32.
  void SetStreamSource(uint32_t stream, std::span<const uint8_t> vertices, uint32_t offset, uint32_t stride);
  // The indices are copied at once.
  void SetIndices(std::span<const uint16_t> indices);
  void SetIndices(std::span<const uint32_t> indices);
  // Draws `primitiveCount` triangles of the indices from `startIndex` on, each index plus
  // `baseVertexIndex` naming a vertex; raises Myrel::Error for indices or vertices outside what
  // was set.
  void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                            uint32_t startIndex, uint32_t primitiveCount);

  // Whether DXT textures stay compressed on the device (the driver offers S3TC).
  bool UsesCompressedTextures() const;
  // The renderer the context runs on, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string Renderer() const;

  class Impl;

 private:
  friend class Sprite;
  explicit Device(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_Impl;
};

}  // namespace Myrel::ContentManagement::gfx

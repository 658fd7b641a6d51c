/*
 * Follows a subset of Direct3D 9's fixed-function device on OpenGL, drawing into an offscreen back
 * buffer. Device's state and drawing methods take a Guard, which makes the context current on the
 * calling thread, and pass on to Impl. Most setters check a value and store it in Direct3D's
 * numbering; DrawIndexedPrimitive translates the stored states all at once, while DrawSprite sets
 * up its own and leaves the stored ones alone. Textures are uploaded when first set or drawn, and
 * discarded texture names wait in m_Trash until a thread holds the context. Present reads the
 * pixels back and hands them to a PresentationTarget.
 */
#include "myrel/graphics/gfx/Device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/PixelFormat.h"
#include "myrel/graphics/gfx/PresentationTarget.h"
#include "myrel/graphics/gfx/internal/DeviceTexture.h"
#include "myrel/graphics/gfx/internal/EglContext.h"
#include "myrel/graphics/gfx/internal/Gl.h"
#include "myrel/graphics/gfx/internal/GlProgram.h"
#include "myrel/graphics/gfx/internal/ShaderSources.h"
#include "myrel/graphics/gfx/internal/SpriteQuad.h"
#include "myrel/graphics/gfx/internal/ThreadOwnedLock.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// Sizes m_Lights, and so bounds the number of lights one draw can send to the shader.
constexpr uint32_t kMaxLights = 8;
// 12 bytes of position, 12 of normal and 8 of texture coordinates: the layout MakePipeline
// describes and the one stride SetStreamSource accepts.
constexpr uint32_t kVertexSize = 32;

// The stage and sampler states of Direct3D 9's defaults.
struct StageState {
  // These numbers reach the shader as uniforms without translation, so the shader's comparisons
  // must use the numbering of TextureOp and TextureArg.
  uint32_t colorOp = static_cast<uint32_t>(TextureOp::Modulate);
  uint32_t colorArg1 = static_cast<uint32_t>(TextureArg::Texture);
  uint32_t colorArg2 = static_cast<uint32_t>(TextureArg::Current);
  uint32_t alphaOp = static_cast<uint32_t>(TextureOp::SelectArg1);
  uint32_t alphaArg1 = static_cast<uint32_t>(TextureArg::Texture);
  uint32_t alphaArg2 = static_cast<uint32_t>(TextureArg::Current);
};

// Kept apart from the OpenGL sampler object because OpenGL has no separate mip filter: minFilter
// and mipFilter can change independently here and are joined at draw time.
struct SamplerStates {
  uint32_t addressU = static_cast<uint32_t>(TextureAddress::Wrap);
  uint32_t addressV = static_cast<uint32_t>(TextureAddress::Wrap);
  uint32_t magFilter = static_cast<uint32_t>(TextureFilter::Point);
  uint32_t minFilter = static_cast<uint32_t>(TextureFilter::Point);
  uint32_t mipFilter = static_cast<uint32_t>(TextureFilter::None);
};

// Values get in through SetRenderState's checks, so the translators called during a draw find a
// case for each stored blend factor, operation and depth function.
struct RenderStates {
  uint32_t zEnable = 1;  // the back buffer has a depth buffer
  uint32_t zWriteEnable = 1;
  uint32_t srcBlend = static_cast<uint32_t>(Blend::One);
  uint32_t destBlend = static_cast<uint32_t>(Blend::Zero);
  uint32_t cullMode = static_cast<uint32_t>(Cull::CounterClockwise);
  uint32_t zFunc = static_cast<uint32_t>(Compare::LessEqual);
  uint32_t ditherEnable = 0;
  uint32_t alphaBlendEnable = 0;
  uint32_t specularEnable = 0;
  uint32_t lighting = 1;
  uint32_t ambient = 0;
  uint32_t normalizeNormals = 0;
  uint32_t blendOp = static_cast<uint32_t>(BlendOp::Add);
};

// The light and its switch are independent: LightEnable may come before or after SetLight, and
// switching a light off keeps its definition.
struct LightSlot {
  DeviceLight light;
  bool enabled = false;
};

// Being noreturn, it lets the translators below end in this call without a return value after
// their switch.
[[noreturn]] void Unsupported(const std::string& what, uint32_t value) {
  throw Error("the device does not follow " + what + " " + std::to_string(value));
}

void RequireFlag(const char* state, uint32_t value) {
  if (value > 1) Unsupported(std::string(state) + " value", value);
}

// The number is cast unchecked; one that matches no enumerator drops out of the switch and is
// refused below it.
GLenum GlBlend(uint32_t blend) {
  switch (static_cast<Blend>(blend)) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
      return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
      return GL_DST_COLOR;
    case Blend::InvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
  }
  Unsupported("blend factor", blend);
}

GLenum GlBlendOp(uint32_t op) {
  switch (static_cast<BlendOp>(op)) {
    case BlendOp::Add:
      return GL_FUNC_ADD;
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
  }
  Unsupported("blend operation", op);
}

GLenum GlCompare(uint32_t compare) {
  // Must come before the lookup: 0 would wrap around in the unsigned subtraction. Numbering starts
  // at 1, so 4 picks kFunctions[3], GL_LEQUAL.
  if (compare < 1 || compare > 8) Unsupported("depth function", compare);
  static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                          GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return kFunctions[compare - 1];
}

GLint GlAddress(uint32_t address) {
  switch (static_cast<TextureAddress>(address)) {
    case TextureAddress::Wrap:
      return GL_REPEAT;
    case TextureAddress::Mirror:
      return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
      return GL_CLAMP_TO_EDGE;
  }
  Unsupported("texture address mode", address);
}

bool IsLinear(uint32_t filter) { return filter == static_cast<uint32_t>(TextureFilter::Linear); }

// OpenGL folds both filters into one value: Linear within a level and Point between levels give
// GL_LINEAR_MIPMAP_NEAREST. With mip filter None the plain filters read the base level alone.
GLint GlMinFilter(uint32_t minFilter, uint32_t mipFilter) {
  const bool linear = IsLinear(minFilter);
  switch (static_cast<TextureFilter>(mipFilter)) {
    case TextureFilter::None:
      return linear ? GL_LINEAR : GL_NEAREST;
    case TextureFilter::Point:
      return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::Linear:
      return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  Unsupported("mip filter", mipFilter);
}

// None is accepted for magnification and minification too, where it acts as nearest, because
// IsLinear tests for Linear alone.
uint32_t CheckedFilter(uint32_t filter) {
  if (filter > static_cast<uint32_t>(TextureFilter::Linear)) Unsupported("texture filter", filter);
  return filter;
}

// Color packs alpha in the top byte, then red, green and blue; the result is in OpenGL's order.
// 0x80FF0000 becomes {1, 0, 0, 0.502}.
std::array<float, 4> Channels(Color color) {
  return {static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
          static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f};
}

// Direct3D's row-major matrices go to OpenGL as they are (see ShaderSources).
void UploadMatrix(GLuint program, GLint location, const Matrix& m) {
  // With GL_FALSE the rows in memory become GLSL's columns, so matrix * vector in a shader equals
  // Direct3D's row vector * matrix.
  glProgramUniformMatrix4fv(program, location, 1, GL_FALSE, &m.m[0][0]);
}

// Normals go through the inverse transpose of world x view (the matrix itself where it has no
// inverse), upper 3 x 3.
std::array<float, 9> NormalMatrix(const Matrix& worldView) {
  // The fallback is the transpose, so that the second transpose below turns it back into worldView
  // itself.
  const Matrix inverse = MatrixInverse(worldView).value_or(MatrixTranspose(worldView));
  const Matrix n = MatrixTranspose(inverse);
  std::array<float, 9> out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = n.m[r][c];
  }
  return out;
}

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    // Comparing whole names one at a time keeps a longer extension name that merely contains this
    // one from matching.
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

// The rectangle of the back buffer in OpenGL's rows, which count from the bottom.
GLint GlRow(int32_t top, int32_t height) { return Device::kBackBufferHeight - top - height; }

}  // namespace

// Owns the context, the OpenGL objects and the emulated state. Apart from Lock and the two getters
// at the end of the public part, its operations expect the caller to hold the lock already, since
// they touch shared state or call OpenGL.
class Device::Impl {
 public:
  explicit Impl(bool compressedTextures) {
    // The context, lock and trash are members with their own initialisation, so they exist before
    // the body runs and the Guard can use them.
    const Guard guard(*this);
    // The extension query needs the current context. Without the extension, or when the caller
    // declines it, Upload sends DXT textures as RGBA8 pixels.
    m_CompressedTextures = compressedTextures && HasGlExtension("GL_EXT_texture_compression_s3tc");
    m_Renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    MakeBackBuffer();
    MakePipeline();
    CheckGl("the device's creation");
  }

  // All OpenGL objects are deleted in the body, while the Guard keeps the context current. The
  // Guard lets go at the end of the body, before the members themselves are destroyed.
  ~Impl() {
    const Guard guard(*this);
    // Dropped before the trash is emptied, so that the bound texture's name can still be collected
    // if nothing else holds it.
    m_Bound.reset();
    EmptyTrash();
    const GLuint buffers[] = {m_VertexBuffer, m_IndexBuffer, m_SpriteBuffer};
    glDeleteBuffers(3, buffers);
    const GLuint arrays[] = {m_VertexArray, m_SpriteArray};
    glDeleteVertexArrays(2, arrays);
    const GLuint samplers[] = {m_Sampler, m_SpriteSampler};
    glDeleteSamplers(2, samplers);
    const GLuint renderbuffers[] = {m_ColorBuffer, m_DepthBuffer};
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteFramebuffers(1, &m_Framebuffer);
    // Reset by hand because the members' own destruction would come after the Guard has released
    // the context.
    m_FixedFunction.reset();
    m_Sprite.reset();
  }

  // Takes the lock for the length of one operation.
  class Guard {
   public:
    // Guards may nest inside each other or inside Device::Lock on one thread, since the lock
    // counts its depth. A Guard also unlocks when an operation throws.
    explicit Guard(Impl& impl) : m_Impl(impl) { m_Impl.Lock(); }
    ~Guard() { m_Impl.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Impl& m_Impl;
  };

  void Lock() {
    // Only the outermost acquisition goes on from here; a nested one finds the context current
    // already.
    if (!m_Lock.Acquire()) return;
    try {
      m_Context.MakeCurrent();
      // Textures can be let go by threads that do not have the context, so their names are deleted
      // here, at the first moment a context is certain to be current.
      EmptyTrash();
    } catch (...) {
      // If this fails, Guard's constructor has not finished and its destructor will not run, so
      // context and lock must both be given back here.
      m_Context.Release();
      m_Lock.Release();
      throw;
    }
  }

  void Unlock() {
    m_Lock.RequireHeld();
    // Depth 1 is the outermost hold. In Lock, Clear, Unlock, the Clear's own Guard unlocks at
    // depth 2 and leaves the context current for the caller. The lock is released after the
    // context, or another thread could try to make the context current while it is still bound
    // here.
    if (m_Lock.Depth() == 1) {
      glFlush();
      m_Context.Release();
    }
    m_Lock.Release();
  }

  void Clear(uint32_t flags, Color color, float z) {
    // Refused before anything is touched, so a request that combines stencil with other flags does
    // not clear half of what it names.
    if ((flags & static_cast<uint32_t>(ClearFlags::Stencil)) != 0) {
      throw Error("the back buffer has no stencil buffer to clear");
    }
    BindBackBuffer();
    GLbitfield mask = 0;
    if ((flags & static_cast<uint32_t>(ClearFlags::Target)) != 0) {
      const auto c = Channels(color);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(c[0], c[1], c[2], c[3]);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & static_cast<uint32_t>(ClearFlags::ZBuffer)) != 0) {
      // glClear obeys the write masks. A draw with z-writing off leaves the depth mask closed, and
      // without this line the depth buffer would keep its old contents. Fixed-function draws set
      // the mask anew from their own state.
      glDepthMask(GL_TRUE);
      glClearDepth(std::clamp(z, 0.0f, 1.0f));
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask != 0) glClear(mask);
    CheckGl("glClear");
  }

  // The flag checks that the two calls pair up and nothing else; drawing outside a scene is not
  // refused.
  void BeginScene() {
    if (m_InScene) throw Error("BeginScene inside a scene");
    m_InScene = true;
  }

  void EndScene() {
    if (!m_InScene) throw Error("EndScene without BeginScene");
    m_InScene = false;
  }

  // Clips the source to the back buffer, reads that part back, turns it the right way up and
  // passes it on as an opaque picture. A source wholly outside the back buffer sends nothing to
  // the target.
  void Present(const Rect& source, PresentationTarget& target, const Rect& destination) {
    if (source.Width() != destination.Width() || source.Height() != destination.Height()) {
      throw Error("Present copies without stretching: a source of " + std::to_string(source.Width()) + " x " +
                  std::to_string(source.Height()) + " into a destination of " + std::to_string(destination.Width()) +
                  " x " + std::to_string(destination.Height()));
    }
    const Rect clipped{std::max(source.Left, 0), std::max(source.Top, 0), std::min(source.Right, kBackBufferWidth),
                       std::min(source.Bottom, kBackBufferHeight)};
    if (clipped.IsEmpty()) return;
    // The destination loses the same margins as the source. A source from Left -10 to Right 90 is
    // clipped to 0 ... 90, so a destination of 200 ... 300 shrinks to 210 ... 300.
    const Rect to{destination.Left + (clipped.Left - source.Left), destination.Top + (clipped.Top - source.Top),
                  destination.Left + (clipped.Right - source.Left), destination.Top + (clipped.Bottom - source.Top)};
    const auto width = static_cast<uint32_t>(clipped.Width());
    const auto height = static_cast<uint32_t>(clipped.Height());
    const size_t rowBytes = size_t{width} * 4;
    std::vector<uint8_t> rows(rowBytes * height);
    BindBackBuffer();
    // Keeps the rows exactly rowBytes apart, whatever alignment another user of the context has
    // set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels wants the lower edge: with 1024 rows, a rectangle at Top 0 of height 100 starts
    // at OpenGL row 1024 - 0 - 100 = 924.
    glReadPixels(clipped.Left, GlRow(clipped.Top, clipped.Height()), clipped.Width(), clipped.Height(), GL_RGBA,
                 GL_UNSIGNED_BYTE, rows.data());
    CheckGl("glReadPixels");
    // OpenGL's rows run upwards; the picture's run downwards. The back buffer keeps no alpha.
    std::vector<uint8_t> pixels(rows.size());
    for (uint32_t y = 0; y < height; ++y) {
      // With height 3, picture row 0 comes from read row 2 and picture row 2 from read row 0.
      const uint8_t* from = rows.data() + (height - 1 - y) * rowBytes;
      uint8_t* into = pixels.data() + y * rowBytes;
      std::memcpy(into, from, rowBytes);
      // The RGBA8 buffer does gather alpha from clears and blending, so the fourth byte of each
      // pixel is overwritten to make the picture opaque.
      for (size_t x = 3; x < rowBytes; x += 4) into[x] = 0xFF;
    }
    // Receive runs while Device::Present still holds the lock, so other threads wait for as long
    // as the target takes.
    target.Receive(Image(width, height, std::move(pixels)), to);
  }

  // Only stores the matrix. The products are formed at draw time, so the three may be set in
  // whatever order suits the caller.
  void SetTransform(TransformState state, const Matrix& matrix) {
    switch (state) {
      case TransformState::World:
        m_World = matrix;
        return;
      case TransformState::View:
        m_View = matrix;
        return;
      case TransformState::Projection:
        m_Projection = matrix;
        return;
    }
    Unsupported("transform state", static_cast<uint32_t>(state));
  }

  // Checks come before the assignment, so a refused value throws and leaves the previous one in
  // force.
  void SetRenderState(RenderState state, uint32_t value) {
    RenderStates& r = m_RenderStates;
    switch (state) {
      case RenderState::ZEnable:
        // Modes 0 to 2 are accepted, but a draw tells only zero from nonzero: 1 and 2 both switch
        // the ordinary depth test on.
        if (value > 2) Unsupported("z-buffer mode", value);
        r.zEnable = value;
        return;
      case RenderState::ZWriteEnable:
        RequireFlag("z-write", value);
        r.zWriteEnable = value;
        return;
      case RenderState::SrcBlend:
        // Called for its exception; the translated value is dropped here and worked out again at
        // the draw.
        GlBlend(value);
        r.srcBlend = value;
        return;
      case RenderState::DestBlend:
        GlBlend(value);
        r.destBlend = value;
        return;
      case RenderState::CullMode:
        if (value < 1 || value > 3) Unsupported("cull mode", value);
        r.cullMode = value;
        return;
      case RenderState::ZFunc:
        GlCompare(value);
        r.zFunc = value;
        return;
      case RenderState::DitherEnable:
        RequireFlag("dithering", value);
        r.ditherEnable = value;
        return;
      case RenderState::AlphaBlendEnable:
        RequireFlag("alpha blending", value);
        r.alphaBlendEnable = value;
        return;
      case RenderState::SpecularEnable:
        RequireFlag("specular", value);
        r.specularEnable = value;
        return;
      case RenderState::Lighting:
        RequireFlag("lighting", value);
        r.lighting = value;
        return;
      case RenderState::Ambient:
        // Each 32-bit number is a valid packed colour, so there is nothing to check.
        r.ambient = value;
        return;
      case RenderState::NormalizeNormals:
        RequireFlag("normalising", value);
        r.normalizeNormals = value;
        return;
      case RenderState::BlendOp:
        GlBlendOp(value);
        r.blendOp = value;
        return;
    }
    Unsupported("render state", static_cast<uint32_t>(state));
  }

  void SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) {
    if (stage != 0) Unsupported("texture stage", stage);
    // The checks are lambdas so that they run inside the matching case: an unknown state type is
    // then reported as such, whatever its value.
    const auto op = [&] {
      if (value < 1 || value > 4) Unsupported("texture operation", value);
      return value;
    };
    const auto argument = [&] {
      if (value > 2) Unsupported("texture argument", value);
      return value;
    };
    switch (type) {
      case TextureStageState::ColorOp:
        m_Stage.colorOp = op();
        return;
      case TextureStageState::ColorArg1:
        m_Stage.colorArg1 = argument();
        return;
      case TextureStageState::ColorArg2:
        m_Stage.colorArg2 = argument();
        return;
      case TextureStageState::AlphaOp:
        m_Stage.alphaOp = op();
        return;
      case TextureStageState::AlphaArg1:
        m_Stage.alphaArg1 = argument();
        return;
      case TextureStageState::AlphaArg2:
        m_Stage.alphaArg2 = argument();
        return;
    }
    Unsupported("texture stage state", static_cast<uint32_t>(type));
  }

  void SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) {
    if (sampler != 0) Unsupported("sampler", sampler);
    switch (type) {
      case SamplerState::AddressU:
        GlAddress(value);
        m_Sampling.addressU = value;
        return;
      case SamplerState::AddressV:
        GlAddress(value);
        m_Sampling.addressV = value;
        return;
      case SamplerState::MagFilter:
        m_Sampling.magFilter = CheckedFilter(value);
        return;
      case SamplerState::MinFilter:
        m_Sampling.minFilter = CheckedFilter(value);
        return;
      case SamplerState::MipFilter:
        m_Sampling.mipFilter = CheckedFilter(value);
        return;
    }
    Unsupported("sampler state", static_cast<uint32_t>(type));
  }

  void SetLight(uint32_t index, const DeviceLight& light) {
    if (index >= kMaxLights) Unsupported("light", index);
    if (light.Type != LightType::Directional) Unsupported("light type", static_cast<uint32_t>(light.Type));
    m_Lights[index].light = light;
  }

  void LightEnable(uint32_t index, bool enable) {
    if (index >= kMaxLights) Unsupported("light", index);
    m_Lights[index].enabled = enable;
  }

  void SetMaterial(const DeviceMaterial& material) { m_Material = material; }

  void SetTexture(uint32_t stage, const GfxTexture* texture) {
    if (stage != 0) Unsupported("texture stage", stage);
    // The upload happens now, so a texture without levels fails here and not at the draw. m_Bound
    // shares ownership of the device's copy, which therefore stays usable after the GfxTexture is
    // gone.
    m_Bound = texture == nullptr ? nullptr : Upload(*texture);
  }

  void SetFVF(uint32_t fvf) {
    if (fvf != static_cast<uint32_t>(VertexFormat::PositionNormalTexture)) Unsupported("vertex format", fvf);
    // Stays 0 until the first accepted format, which is how DrawIndexedPrimitive knows that SetFVF
    // has been called.
    m_FVF = fvf;
  }

  void SetStreamSource(uint32_t stream, std::span<const uint8_t> vertices, uint32_t offset, uint32_t stride) {
    if (stream != 0) Unsupported("vertex stream", stream);
    if (stride != kVertexSize) Unsupported("vertex stride", stride);
    // subspan past the end would be undefined. An offset equal to the size is allowed and gives a
    // stream of no vertices.
    if (offset > vertices.size())
      throw Error("SetStreamSource: offset " + std::to_string(offset) + " is past the vertices");
    const auto bytes = vertices.subspan(offset);
    // OpenGL copies the bytes during the call, so the caller's span need not outlive it.
    glNamedBufferData(m_VertexBuffer, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
    CheckGl("glNamedBufferData");
    // A last, incomplete vertex is not counted: 100 bytes give 100 / 32 = 3 vertices.
    m_VertexCount = bytes.size() / kVertexSize;
  }

  template <typename Index>
  void SetIndices(std::span<const Index> indices) {
    glNamedBufferData(m_IndexBuffer, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(), GL_STREAM_DRAW);
    CheckGl("glNamedBufferData");
    // A second copy, widened to 32 bits, stays on the CPU so that DrawIndexedPrimitive can check
    // the indices. The buffer above keeps the caller's width, which m_IndexType records.
    m_Indices.assign(indices.begin(), indices.end());
    m_IndexType = sizeof(Index) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  }

  void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t startIndex, uint32_t primitiveCount) {
    if (type != PrimitiveType::TriangleList) Unsupported("primitive type", static_cast<uint32_t>(type));
    if (m_FVF == 0) throw Error("DrawIndexedPrimitive before SetFVF");
    // Worked out in 64 bits because the product can pass 32: 2,000,000,000 triangles need
    // 6,000,000,000 indices.
    const uint64_t count = uint64_t{primitiveCount} * 3;
    if (startIndex + count > m_Indices.size()) {
      throw Error("DrawIndexedPrimitive: indices " + std::to_string(startIndex) + " ... " +
                  std::to_string(startIndex + count) + " of " + std::to_string(m_Indices.size()));
    }
    // Each index is checked against the vertices now set, since neither call order nor the setters
    // tie the two together and OpenGL would fetch outside the buffer. The sum is signed: index 1
    // with baseVertexIndex -2 names vertex -1 and is refused. The price is a pass over the drawn
    // indices on each call.
    for (uint64_t i = startIndex; i < startIndex + count; ++i) {
      const int64_t vertex = int64_t{m_Indices[i]} + baseVertexIndex;
      if (vertex < 0 || static_cast<uint64_t>(vertex) >= m_VertexCount) {
        throw Error("DrawIndexedPrimitive: index " + std::to_string(i) + " names vertex " + std::to_string(vertex) +
                    " of " + std::to_string(m_VertexCount));
      }
    }
    // Comes after the checks, so an empty draw with a startIndex past the end is still refused.
    if (count == 0) return;
    BindBackBuffer();
    ApplyFixedFunctionStates();
    glBindVertexArray(m_VertexArray);
    const size_t indexSize = m_IndexType == GL_UNSIGNED_SHORT ? 2 : 4;
    // The pointer argument is a byte offset into the index buffer attached to m_VertexArray:
    // startIndex 6 with 16-bit indices becomes 12.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count), m_IndexType,
                             reinterpret_cast<const void*>(startIndex * indexSize), baseVertexIndex);
    CheckGl("glDrawElementsBaseVertex");
  }

  // One textured quad of the sprite, `corners` in back-buffer pixels, `texCoords` of the texture.
  void DrawSprite(const GfxTexture& texture, const std::array<float, 4>& corners, const std::array<float, 4>& texCoords,
                  Color color, bool alphaBlend) {
    // Done before any state changes, so a texture that cannot be drawn leaves the pipeline as it
    // was. The local pointer keeps the copy alive through the draw.
    const auto deviceTexture = Upload(texture);
    BindBackBuffer();
    // Without the depth test OpenGL writes no depth either, so a sprite covers what is there and
    // leaves the depth buffer untouched.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (alphaBlend) {
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    const float l = corners[0], t = corners[1], r = corners[2], b = corners[3];
    const float u0 = texCoords[0], v0 = texCoords[1], u1 = texCoords[2], v1 = texCoords[3];
    // Four floats per corner, position then texture coordinates, in the order top left, top right,
    // bottom left, bottom right. The triangle strip joins corners 0, 1, 2 and 1, 2, 3 into the
    // quad.
    const float quad[] = {l, t, u0, v0, r, t, u1, v0, l, b, u0, v1, r, b, u1, v1};
    glNamedBufferSubData(m_SpriteBuffer, 0, sizeof quad, quad);
    const GLuint program = m_Sprite->Name();
    const auto c = Channels(color);
    glProgramUniform4f(program, m_Sprite->Uniform("uColor"), c[0], c[1], c[2], c[3]);
    glUseProgram(program);
    glBindTextureUnit(0, deviceTexture->Name);
    // A bound sampler object overrides the texture's own parameters, so the fixed-function filters
    // cannot leak into sprites.
    glBindSampler(0, m_SpriteSampler);
    glBindVertexArray(m_SpriteArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CheckGl("the sprite's glDrawArrays");
  }

  bool UsesCompressedTextures() const { return m_CompressedTextures; }
  const std::string& Renderer() const { return m_Renderer; }

 private:
  void MakeBackBuffer() {
    glCreateRenderbuffers(1, &m_ColorBuffer);
    glNamedRenderbufferStorage(m_ColorBuffer, GL_RGBA8, kBackBufferWidth, kBackBufferHeight);
    glCreateRenderbuffers(1, &m_DepthBuffer);
    glNamedRenderbufferStorage(m_DepthBuffer, GL_DEPTH_COMPONENT16, kBackBufferWidth, kBackBufferHeight);
    glCreateFramebuffers(1, &m_Framebuffer);
    glNamedFramebufferRenderbuffer(m_Framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
    glNamedFramebufferRenderbuffer(m_Framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    // Checked before the first clear, so a driver that cannot offer this combination fails at
    // creation with a clear message and not at the first draw.
    if (glCheckNamedFramebufferStatus(m_Framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw Error("no OpenGL 4.5 device: the driver cannot render into a 1024 x 1024 RGBA8 back buffer");
    }
    // Depth 0 ... 1 as Direct3D's projections give it.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Set once, like the clip control above, and not changed again; the culling in
    // ApplyFixedFunctionStates depends on it.
    glFrontFace(GL_CW);
    BindBackBuffer();
    // New renderbuffer storage has undefined contents; this makes a Present before any Clear show
    // black.
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Describes everything that stays fixed between draws: programs, vertex layouts and samplers.
  // The calls name their objects directly, so nothing has to be bound here.
  void MakePipeline() {
    m_FixedFunction = std::make_unique<GlProgram>(ShaderSources::kFixedFunctionVertex,
                                                  ShaderSources::kFixedFunctionFragment, "fixed-function");
    m_Sprite = std::make_unique<GlProgram>(ShaderSources::kSpriteVertex, ShaderSources::kSpriteFragment, "sprite");
    glProgramUniform2f(m_Sprite->Name(), m_Sprite->Uniform("uBackBufferSize"), kBackBufferWidth, kBackBufferHeight);
    // Both programs read texture unit 0, the unit the two draw paths bind their texture and
    // sampler to.
    glProgramUniform1i(m_Sprite->Name(), m_Sprite->Uniform("uTexture"), 0);
    glProgramUniform1i(m_FixedFunction->Name(), m_FixedFunction->Uniform("uTexture"), 0);

    glCreateBuffers(1, &m_VertexBuffer);
    glCreateBuffers(1, &m_IndexBuffer);
    glCreateVertexArrays(1, &m_VertexArray);
    // position, normal, texture coordinates
    const GLuint offsets[] = {0, 12, 24};
    const GLint sizes[] = {3, 3, 2};
    for (GLuint a = 0; a < 3; ++a) {
      glEnableVertexArrayAttrib(m_VertexArray, a);
      glVertexArrayAttribFormat(m_VertexArray, a, sizes[a], GL_FLOAT, GL_FALSE, offsets[a]);
      glVertexArrayAttribBinding(m_VertexArray, a, 0);
    }
    // The array refers to the buffer by name, not to its storage, so SetStreamSource can replace
    // the data later without setting up the array again. The same holds for the index buffer.
    glVertexArrayVertexBuffer(m_VertexArray, 0, m_VertexBuffer, 0, kVertexSize);
    glVertexArrayElementBuffer(m_VertexArray, m_IndexBuffer);

    glCreateBuffers(1, &m_SpriteBuffer);
    // The size is fixed at four corners of four floats. GL_DYNAMIC_STORAGE_BIT is what allows
    // DrawSprite to rewrite it with glNamedBufferSubData.
    glNamedBufferStorage(m_SpriteBuffer, 16 * sizeof(float), nullptr, GL_DYNAMIC_STORAGE_BIT);
    glCreateVertexArrays(1, &m_SpriteArray);
    for (GLuint a = 0; a < 2; ++a) {
      glEnableVertexArrayAttrib(m_SpriteArray, a);
      glVertexArrayAttribFormat(m_SpriteArray, a, 2, GL_FLOAT, GL_FALSE, a * 2 * sizeof(float));
      glVertexArrayAttribBinding(m_SpriteArray, a, 0);
    }
    glVertexArrayVertexBuffer(m_SpriteArray, 0, m_SpriteBuffer, 0, 4 * sizeof(float));

    // Gets its parameters at each fixed-function draw, from m_Sampling.
    glCreateSamplers(1, &m_Sampler);
    // The sprite draws texels one to one: the nearest texel is the exact one.
    glCreateSamplers(1, &m_SpriteSampler);
    glSamplerParameteri(m_SpriteSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(m_SpriteSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(m_SpriteSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_SpriteSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // Draws go into the whole back buffer, whatever a caller of the context did before.
  void BindBackBuffer() {
    // GL_FRAMEBUFFER sets both the draw and the read target, so the same call serves Present's
    // glReadPixels.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glViewport(0, 0, kBackBufferWidth, kBackBufferHeight);
    glScissor(0, 0, kBackBufferWidth, kBackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glDepthRange(0, 1);
  }

  // Needs the context current, which Lock and the destructor see to.
  void EmptyTrash() {
    const std::vector<uint32_t> names = m_Trash->Take();
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  }

  // The texture's copy on this device, made now when it has none.
  std::shared_ptr<DeviceTexture> Upload(const GfxTexture& texture) {
    // A copy is reused only when it carries this device's trash, which serves as the mark of where
    // it was made. A texture last used on another device gets a new copy, and that replaces the
    // remembered one.
    if (texture.m_DeviceTexture && texture.m_DeviceTexture->Trash == m_Trash) return texture.m_DeviceTexture;
    if (texture.Empty()) throw Error("a texture without levels cannot be drawn");
    const PixelFormat format = texture.Format();
    const bool compressed = m_CompressedTextures && (format == PixelFormat::DXT1 || format == PixelFormat::DXT3);
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    // The name gets an owner at once, so it is not lost if a later step throws.
    auto deviceTexture = std::make_shared<DeviceTexture>(name, m_Trash);
    const GLenum internalFormat = !compressed                   ? GL_RGBA8
                                  : format == PixelFormat::DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                                                : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    // Immutable storage fixes the number of levels, so a chain that stops short of 1 x 1 is still
    // complete for the mipmap filters.
    glTextureStorage2D(name, static_cast<GLsizei>(texture.LevelCount()), internalFormat,
                       static_cast<GLsizei>(texture.Width()), static_cast<GLsizei>(texture.Height()));
    // Pixel rows are handed over without padding between them, whatever alignment was set before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t level = 0; level < texture.LevelCount(); ++level) {
      const LevelDesc desc = texture.GetLevelDesc(level);
      const auto width = static_cast<GLsizei>(desc.Width), height = static_cast<GLsizei>(desc.Height);
      if (compressed) {
        const auto bytes = texture.LevelData(level);
        glCompressedTextureSubImage2D(name, static_cast<GLint>(level), 0, 0, width, height, internalFormat,
                                      static_cast<GLsizei>(bytes.size()), bytes.data());
      } else {
        const Image pixels = texture.LevelImage(level);
        glTextureSubImage2D(name, static_cast<GLint>(level), 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels.Pixels().data());
      }
    }
    CheckGl("the texture's upload");
    // Remembered last, so an exception on the way does not leave the texture pointing at a
    // half-filled copy.
    texture.m_DeviceTexture = deviceTexture;
    return deviceTexture;
  }

  // Sends the whole stored state on each draw and tracks no changes. That is why DrawSprite, Clear
  // and Present may leave OpenGL's states as they please.
  void ApplyFixedFunctionStates() {
    const RenderStates& r = m_RenderStates;
    if (r.zEnable != 0) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GlCompare(r.zFunc));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    // Has an effect only with the depth test on, since OpenGL writes no depth without it.
    glDepthMask(r.zWriteEnable != 0 ? GL_TRUE : GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both put the top of the clip space at the top of the picture, so a turn that looks
    // clockwise looks so in both; the front faces run clockwise (glFrontFace), as Direct3D has them.
    if (r.cullMode == static_cast<uint32_t>(Cull::None)) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      // Cull names the winding to throw away. Front faces are clockwise, so discarding
      // counter-clockwise ones means discarding the back.
      glCullFace(r.cullMode == static_cast<uint32_t>(Cull::CounterClockwise) ? GL_BACK : GL_FRONT);
    }
    if (r.alphaBlendEnable != 0) {
      glEnable(GL_BLEND);
      glBlendEquation(GlBlendOp(r.blendOp));
      glBlendFunc(GlBlend(r.srcBlend), GlBlend(r.destBlend));
    } else {
      glDisable(GL_BLEND);
    }

    const GLuint p = m_FixedFunction->Name();
    const GlProgram& ff = *m_FixedFunction;
    // Row vectors are multiplied from the left, so the factors stand in the order they apply:
    // world, view, projection.
    const Matrix worldView = MatrixMultiply(m_World, m_View);
    UploadMatrix(p, ff.Uniform("uWorldViewProjection"), MatrixMultiply(worldView, m_Projection));
    glProgramUniformMatrix3fv(p, ff.Uniform("uNormalMatrix"), 1, GL_FALSE, NormalMatrix(worldView).data());
    glProgramUniform1i(p, ff.Uniform("uLighting"), static_cast<GLint>(r.lighting));
    glProgramUniform1i(p, ff.Uniform("uNormalize"), static_cast<GLint>(r.normalizeNormals));
    const auto ambient = Channels(r.ambient);
    glProgramUniform4fv(p, ff.Uniform("uAmbient"), 1, ambient.data());
    // Passes the address of r and reads four floats, so r, g, b and a must lie next to each other
    // in that order.
    glProgramUniform4fv(p, ff.Uniform("uMaterialDiffuse"), 1, &m_Material.Diffuse.r);
    glProgramUniform4fv(p, ff.Uniform("uMaterialAmbient"), 1, &m_Material.Ambient.r);
    glProgramUniform4fv(p, ff.Uniform("uMaterialEmissive"), 1, &m_Material.Emissive.r);
    std::vector<float> directions, diffuse, lightAmbient;
    for (const LightSlot& slot : m_Lights) {
      // Enabled lights are packed together: with slots 0 and 3 on, the shader gets entries 0 and 1
      // and a count of 2. The three vectors must therefore grow in step.
      if (!slot.enabled) continue;
      // Directions turn with the view, as the normals do; the light falls along the direction.
      const Vector3 d = Vec3Normalize(slot.light.Direction);
      // w = 0 keeps the view's translation out of the direction. The result is normalised again
      // below because the view may scale.
      const Vector4 v = Vec4Transform({d.x, d.y, d.z, 0}, m_View);
      const Vector3 inView = Vec3Normalize({v.x, v.y, v.z});
      directions.insert(directions.end(), {inView.x, inView.y, inView.z});
      const ColorValue& dc = slot.light.Diffuse;
      const ColorValue& ac = slot.light.Ambient;
      diffuse.insert(diffuse.end(), {dc.r, dc.g, dc.b, dc.a});
      lightAmbient.insert(lightAmbient.end(), {ac.r, ac.g, ac.b, ac.a});
    }
    // Three floats per direction, so six floats mean two lights.
    const auto lights = static_cast<GLsizei>(directions.size() / 3);
    glProgramUniform1i(p, ff.Uniform("uLightCount"), lights);
    if (lights > 0) {
      glProgramUniform3fv(p, ff.Uniform("uLightDirection"), lights, directions.data());
      glProgramUniform4fv(p, ff.Uniform("uLightDiffuse"), lights, diffuse.data());
      glProgramUniform4fv(p, ff.Uniform("uLightAmbient"), lights, lightAmbient.data());
    }
    // Tells the shader whether unit 0 holds a texture, since the stage's arguments name the
    // texture by default.
    glProgramUniform1i(p, ff.Uniform("uHasTexture"), m_Bound ? 1 : 0);
    glProgramUniform1i(p, ff.Uniform("uColorOp"), static_cast<GLint>(m_Stage.colorOp));
    glProgramUniform1i(p, ff.Uniform("uColorArg1"), static_cast<GLint>(m_Stage.colorArg1));
    glProgramUniform1i(p, ff.Uniform("uColorArg2"), static_cast<GLint>(m_Stage.colorArg2));
    glProgramUniform1i(p, ff.Uniform("uAlphaOp"), static_cast<GLint>(m_Stage.alphaOp));
    glProgramUniform1i(p, ff.Uniform("uAlphaArg1"), static_cast<GLint>(m_Stage.alphaArg1));
    glProgramUniform1i(p, ff.Uniform("uAlphaArg2"), static_cast<GLint>(m_Stage.alphaArg2));

    glSamplerParameteri(m_Sampler, GL_TEXTURE_WRAP_S, GlAddress(m_Sampling.addressU));
    glSamplerParameteri(m_Sampler, GL_TEXTURE_WRAP_T, GlAddress(m_Sampling.addressV));
    glSamplerParameteri(m_Sampler, GL_TEXTURE_MAG_FILTER, IsLinear(m_Sampling.magFilter) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_Sampler, GL_TEXTURE_MIN_FILTER, GlMinFilter(m_Sampling.minFilter, m_Sampling.mipFilter));
    glBindSampler(0, m_Sampler);
    glBindTextureUnit(0, m_Bound ? m_Bound->Name : 0);
    glUseProgram(p);
    CheckGl("the fixed-function states");
  }

  // Declared first and so destroyed last, after the members that hold OpenGL objects.
  EglContext m_Context;
  ThreadOwnedLock m_Lock;
  // Handed to each DeviceTexture made here, and compared by Upload to recognise this device's own
  // copies. Shared ownership lets it outlive the device while such a texture remains.
  std::shared_ptr<TextureTrash> m_Trash = std::make_shared<TextureTrash>();
  bool m_CompressedTextures = false;
  std::string m_Renderer;

  GLuint m_Framebuffer = 0, m_ColorBuffer = 0, m_DepthBuffer = 0;
  std::unique_ptr<GlProgram> m_FixedFunction, m_Sprite;
  GLuint m_VertexBuffer = 0, m_IndexBuffer = 0, m_VertexArray = 0;
  GLuint m_SpriteBuffer = 0, m_SpriteArray = 0;
  GLuint m_Sampler = 0, m_SpriteSampler = 0;

  bool m_InScene = false;
  Matrix m_World = MatrixIdentity(), m_View = MatrixIdentity(), m_Projection = MatrixIdentity();
  RenderStates m_RenderStates;
  StageState m_Stage;
  SamplerStates m_Sampling;
  std::array<LightSlot, kMaxLights> m_Lights;
  DeviceMaterial m_Material;
  std::shared_ptr<DeviceTexture> m_Bound;
  uint32_t m_FVF = 0;
  // Counts whole vertices in the current stream; zero until SetStreamSource, so an earlier draw
  // with indices is refused.
  uint64_t m_VertexCount = 0;
  std::vector<uint32_t> m_Indices;
  GLenum m_IndexType = GL_UNSIGNED_SHORT;
};

// ---- Device ---------------------------------------------------------------------------------

std::unique_ptr<Device> Device::Create(bool compressedTextures) {
  // All the work is in Impl's constructor, so a failure leaves as an exception and the caller
  // never sees a half-made Device.
  return std::unique_ptr<Device>(new Device(std::make_unique<Impl>(compressedTextures)));
}

Device::Device(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
// Defined here because unique_ptr can destroy Impl only where the class is complete.
Device::~Device() = default;

// Lets a caller keep the device over several calls, so that no other thread changes states between
// its setters and its draw. Each Lock needs its own Unlock.
void Device::Lock() { m_Impl->Lock(); }
void Device::Unlock() { m_Impl->Unlock(); }

void Device::Clear(uint32_t flags, Color color, float z, uint32_t /*stencil: the back buffer has none*/) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->Clear(flags, color, z);
}

void Device::BeginScene() {
  // The lock lasts for this call, not until EndScene. Threads that share the device must hold
  // Device::Lock around a scene to keep it whole.
  const Impl::Guard guard(*m_Impl);
  m_Impl->BeginScene();
}

void Device::EndScene() {
  const Impl::Guard guard(*m_Impl);
  m_Impl->EndScene();
}

void Device::Present(const Rect& source, PresentationTarget& target, const Rect& destination) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->Present(source, target, destination);
}

void Device::SetTransform(TransformState state, const Matrix& matrix) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetTransform(state, matrix);
}

void Device::SetRenderState(RenderState state, uint32_t value) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetRenderState(state, value);
}

void Device::SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetTextureStageState(stage, type, value);
}

void Device::SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetSamplerState(sampler, type, value);
}

void Device::SetLight(uint32_t index, const DeviceLight& light) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetLight(index, light);
}

void Device::LightEnable(uint32_t index, bool enable) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->LightEnable(index, enable);
}

void Device::SetMaterial(const DeviceMaterial& material) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetMaterial(material);
}

void Device::SetTexture(uint32_t stage, const GfxTexture* texture) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetTexture(stage, texture);
}

void Device::SetFVF(uint32_t fvf) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetFVF(fvf);
}

void Device::SetStreamSource(uint32_t stream, std::span<const uint8_t> vertices, uint32_t offset, uint32_t stride) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetStreamSource(stream, vertices, offset, stride);
}

void Device::SetIndices(std::span<const uint16_t> indices) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetIndices(indices);
}

void Device::SetIndices(std::span<const uint32_t> indices) {
  const Impl::Guard guard(*m_Impl);
  m_Impl->SetIndices(indices);
}

void Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t /*minIndex*/,
                                  uint32_t /*numVertices*/, uint32_t startIndex, uint32_t primitiveCount) {
  // The vertex range the caller states is not used, as Impl checks the drawn indices themselves.
  const Impl::Guard guard(*m_Impl);
  m_Impl->DrawIndexedPrimitive(type, baseVertexIndex, startIndex, primitiveCount);
}

void DrawSpriteQuad(Device::Impl& impl, const GfxTexture& texture, const std::array<float, 4>& corners,
                    const std::array<float, 4>& texCoords, Color color, bool alphaBlend) {
  // Takes no Guard of its own: the caller must already hold the device's lock, or no context is
  // current for the upload and the draw.
  impl.DrawSprite(texture, corners, texCoords, color, alphaBlend);
}

// Read without the lock, as this and the renderer's name are set in Impl's constructor and not
// changed afterwards.
bool Device::UsesCompressedTextures() const { return m_Impl->UsesCompressedTextures(); }
std::string Device::Renderer() const { return m_Impl->Renderer(); }

}  // namespace Myrel::ContentManagement::gfx

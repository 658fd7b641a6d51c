/*
 * Checks the graphics device by drawing small known scenes, reading the back buffer back through
 * Presented and comparing pixels with values worked out by hand or by the texture's own decode.
 * Most of the tests share the device of TheDevice, so render states, texture, lock count and scene
 * state carry over from one test to the next; a test sets what it depends on and leaves scene and
 * lock closed. Pipeline tests follow one path: SetPreviewStates, SetTexture, Clear, DrawSquare,
 * then Centre. The last tests use a second thread to show that the lock excludes other threads and
 * counts its holds.
 */
#include "myrel/graphics/gfx/Device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/graphics/gfx/Sprite.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using Pixel = std::array<uint8_t, 4>;

// The two constants name the same colour in different orders: Color packs 0xAARRGGBB, Pixel lists
// red, green, blue, alpha. Change them together, and with them the background values 255, 0, 255
// in OverMagenta.
constexpr Color kMagenta = 0xFFFF00FF;
constexpr Pixel kMagentaPixel{255, 0, 255, 255};

// One device for the tests of a process, made on first use.
Device& TheDevice() {
  // A function-local static is initialised once even when threads race. If Create raises, it stays
  // uninitialised and the next test tries again.
  static const std::unique_ptr<Device> device = Device::Create();
  return *device;
}

// ClearFlags is an enum class and does not convert to the uint32_t that Clear takes, hence the
// casts; TargetAndZ gives 1 | 2 = 3.
constexpr uint32_t Target() { return static_cast<uint32_t>(ClearFlags::Target); }
constexpr uint32_t TargetAndZ() { return Target() | static_cast<uint32_t>(ClearFlags::ZBuffer); }

// Pixel (x, y) of the result is back buffer pixel (rect.Left + x, rect.Top + y). Keep `rect`
// inside the back buffer: Present cuts off what lies outside, and those pixels of the target would
// receive nothing.
Image Presented(Device& device, const Rect& rect) {
  ImageTarget target(static_cast<uint32_t>(rect.Width()), static_cast<uint32_t>(rect.Height()));
  device.Present(rect, target, {0, 0, rect.Width(), rect.Height()});
  return target.Picture();
}

// The largest difference in a single channel, not a sum, so a tolerance of 2 means that no channel
// is off by more than 2 of 255.
int MaxDifference(const Pixel& a, const Pixel& b) {
  int most = 0;
  for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int{a[c]} - int{b[c]}));
  return most;
}

// The texel over the clear colour as alpha blending leaves it; the back buffer keeps no alpha.
Pixel OverMagenta(const Pixel& texel) {
  // Source alpha over inverse source alpha, rounded to nearest. With alpha 128, a source of 0 over
  // 255 gives 255 * 127 / 255 = 127.
  const auto blend = [&](int source, int under) {
    return static_cast<uint8_t>(std::lround((source * texel[3] + under * (255 - texel[3])) / 255.0));
  };
  return {blend(texel[0], 255), blend(texel[1], 0), blend(texel[2], 255), 255};
}

TEST(Device, ClearsAndPresentsRectanglesTopRowFirst) {
  Device& device = TheDevice();
  device.Clear(Target(), 0xFF102030, 1.0f, 0);
  // (2, 1) is the last pixel of the 3 x 2 picture.
  EXPECT_EQ(Presented(device, {0, 0, 3, 2}).At(2, 1), (Pixel{0x10, 0x20, 0x30, 255}));
  // Alpha of the clear colour does not reach the picture: the back buffer has none.
  device.Clear(Target(), 0x00FFFFFF, 1.0f, 0);
  // The last 4 x 4 pixels of the back buffer, so the clear is seen to reach its far corner.
  EXPECT_EQ(Presented(device, {1020, 1020, 1024, 1024}).At(3, 3), (Pixel{255, 255, 255, 255}));
  EXPECT_THROW(device.Clear(4, 0, 1.0f, 0), Error);  // there is no stencil buffer
}

TEST(Device, PresentCutsTheSourceToTheBackBuffer) {
  Device& device = TheDevice();
  device.Clear(Target(), kMagenta, 1.0f, 0);
  struct Case {
    Rect source, destination;
    Rect received;  // where the pixels went in the target
  };
  // Whatever is cut from an edge of the source is cut from the same edge of the destination. In
  // the first case 1000 ... 1100 ends at 1024, leaving 24 pixels. In the second, 10 columns and 20
  // rows go at the left and top, so the destination starts at 5 + 10 = 15 and 5 + 20 = 25 while
  // its right and bottom stay.
  const Case cases[] = {
      {{1000, 1000, 1100, 1100}, {0, 0, 100, 100}, {0, 0, 24, 24}},
      {{-10, -20, 30, 40}, {5, 5, 45, 65}, {15, 25, 45, 65}},
      {{0, 0, 4000, 4000}, {0, 0, 4000, 4000}, {0, 0, 1024, 1024}},
  };
  for (const Case& c : cases) {
    // Keeps only the size and place of what arrives. If Receive were not called, both would stay
    // zero and the checks below would fail.
    struct Recorder : PresentationTarget {
      void Receive(const Image& pixels, const Rect& destination) override {
        size = {pixels.Width(), pixels.Height()};
        where = destination;
      }
      std::pair<uint32_t, uint32_t> size;
      Rect where;
    } recorder;
    device.Present(c.source, recorder, c.destination);
    EXPECT_EQ(recorder.where, c.received);
    EXPECT_EQ(recorder.size,
              std::make_pair(static_cast<uint32_t>(c.received.Width()), static_cast<uint32_t>(c.received.Height())));
  }
  struct Never : PresentationTarget {
    void Receive(const Image&, const Rect&) override { ADD_FAILURE() << "nothing should be presented"; }
  } never;
  // Three ways to present nothing: a zero-sized rectangle, one whose right and bottom lie before
  // its left and top, and one wholly to the right of the back buffer.
  device.Present({0, 0, 0, 0}, never, {0, 0, 0, 0});
  device.Present({10, 10, 5, 5}, never, {10, 10, 5, 5});
  device.Present({2000, 0, 2100, 10}, never, {0, 0, 100, 10});
  // Sizes that differ raise an error before the target receives anything, or `never` would report
  // a failure as well.
  EXPECT_THROW(device.Present({0, 0, 10, 10}, never, {0, 0, 20, 20}), Error);
}

// A sprite shows the texture's own decode of its top level, blended over the clear colour where
// it is not opaque; both with the levels uploaded compressed and decoded on the processor.
TEST(Device, SpriteDrawsTheTopLevelAsTheTextureDecodesIt) {
  // A second device beside the shared one, told to decode DXT itself, so both upload paths run
  // whatever the driver offers.
  const std::unique_ptr<Device> decoding = Device::Create(false);
  EXPECT_FALSE(decoding->UsesCompressedTextures());
  for (Device* device : {&TheDevice(), decoding.get()}) {
    for (const PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
      SCOPED_TRACE(PixelFormatName(format) + (device->UsesCompressedTextures() ? " compressed" : " decoded"));
      const GfxTexture texture = GfxTexture::FromImage(Testing::AlphaShapes(64, 32), format);
      // The reference is decoded from the compressed texture, not taken from the picture it was
      // made of, so the loss of DXT compression does not count as a drawing error.
      const Image expected = texture.LevelImage(0);
      device->Clear(Target(), kMagenta, 1.0f, 0);
      device->BeginScene();
      Sprite sprite(*device);
      sprite.Begin(Sprite::kAlphaBlend);
      sprite.Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
      sprite.End();
      device->EndScene();
      // 16 columns and 8 rows more than the 64 x 32 sprite, so drawing past its edges would show
      // against the magenta.
      const Image shown = Presented(*device, {0, 0, 80, 40});
      int worst = 0;
      for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 80; ++x) {
          const Pixel want = x < 64 && y < 32 ? OverMagenta(expected.At(x, y)) : kMagentaPixel;
          worst = std::max(worst, MaxDifference(shown.At(x, y), want));
        }
      }
      EXPECT_LE(worst, 2);
    }
  }
}

TEST(Device, SpriteCutsItsSourceToTheTextureAndMovesToItsPosition) {
  Device& device = TheDevice();
  Image picture(8, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    // Red encodes the column and green the row (at most 7 * 30 = 210, which fits a byte), so a
    // texel drawn in the wrong place has the wrong colour.
    for (uint32_t x = 0; x < 8; ++x)
      picture.Set(x, y, {static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 7, 255});
  }
  const GfxTexture texture = GfxTexture::FromImage(picture, PixelFormat::A8R8G8B8);
  device.Clear(Target(), kMagenta, 1.0f, 0);
  Sprite sprite(device);
  // Draw needs a Begin first. The refusal leaves the sprite usable, as the Begin that follows
  // shows.
  EXPECT_THROW(sprite.Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), Error);
  sprite.Begin(0);
  // Cut to the 8 x 8 texture this leaves {4, 2, 8, 8}, 4 x 6 texels. Placed at (10, 20) they fill
  // columns 10 ... 13 and rows 20 ... 25.
  const Rect source{4, 2, 100, 100};
  const Vector3 position{10, 20, 0};
  sprite.Draw(&texture, &source, nullptr, &position, 0xFFFFFFFF);
  sprite.Draw(nullptr, &source, nullptr, nullptr, 0xFFFFFFFF);  // nothing
  // A refused second Begin does not end the first one, so End below still has its partner.
  EXPECT_THROW(sprite.Begin(0), Error);
  sprite.End();
  const Image shown = Presented(device, {0, 0, 32, 32});
  // First and last texel of the cut source, then pixels just past its right, bottom and left
  // edges.
  EXPECT_EQ(shown.At(10, 20), picture.At(4, 2));
  EXPECT_EQ(shown.At(13, 25), picture.At(7, 7));
  EXPECT_EQ(shown.At(14, 25), kMagentaPixel);
  EXPECT_EQ(shown.At(10, 26), kMagentaPixel);
  EXPECT_EQ(shown.At(9, 20), kMagentaPixel);
  // The draw without a texture had no position either; the origin staying magenta shows that it
  // left no mark there.
  EXPECT_EQ(shown.At(0, 0), kMagentaPixel);
}

TEST(Device, ATextureIsUploadedAgainWhenItsLevelsChange) {
  Device& device = TheDevice();
  Image red(4, 4), blue(4, 4);
  for (uint32_t i = 0; i < 16; ++i) {
    red.Set(i % 4, i / 4, {255, 0, 0, 255});
    blue.Set(i % 4, i / 4, {0, 0, 255, 255});
  }
  GfxTexture texture = GfxTexture::FromImage(red, PixelFormat::A8R8G8B8, 1);
  // Captures the texture by reference, so each call draws its levels as they are at that moment.
  const auto draw = [&] {
    device.Clear(Target(), kMagenta, 1.0f, 0);
    Sprite sprite(device);
    sprite.Begin(0);
    sprite.Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    sprite.End();
    return Presented(device, {0, 0, 4, 4}).At(1, 1);
  };
  EXPECT_EQ(draw(), (Pixel{255, 0, 0, 255}));
  // Drawn again with unchanged levels, when the device may use the copy it already holds.
  EXPECT_EQ(draw(), (Pixel{255, 0, 0, 255}));
  const auto blueBytes = blue.Pixels();
  std::vector<uint8_t> bgra(blueBytes.begin(), blueBytes.end());
  // Pixels gives red, green, blue, alpha, while A8R8G8B8 lies in memory as blue, green, red,
  // alpha. Swapping bytes 0 and 2 turns {0, 0, 255, 255} into {255, 0, 0, 255}.
  for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  texture.SetLevelData(0, bgra);
  // Red here would mean that the device still drew its old copy.
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
}

// ---- The fixed-function pipeline --------------------------------------------------------------

struct Vertex {
  // The order of the fields is the vertex format 0x112: position at byte 0, normal at 12, texture
  // coordinates at 24.
  float x, y, z, nx, ny, nz, u, v;
};
// DrawSquare passes the stride as a literal 32; padding or a new field would make the device read
// the wrong bytes.
static_assert(sizeof(Vertex) == 32);

// A view that owns nothing. A temporary vector will do as an argument of SetStreamSource, which
// copies the bytes before the full expression ends.
std::span<const uint8_t> Bytes(const std::vector<Vertex>& vertices) {
  return {reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size() * sizeof(Vertex)};
}

// A square in the plane z = depth, facing -z (towards a camera at the origin looking along +z),
// corners clockwise on the screen when `clockwise`.
std::vector<Vertex> Square(float half, float depth, bool clockwise = true) {
  std::vector<Vertex> v = {{-half, half, depth, 0, 0, -1, 0, 0},
                           {half, half, depth, 0, 0, -1, 1, 0},
                           {half, -half, depth, 0, 0, -1, 1, 1},
                           {-half, -half, depth, 0, 0, -1, 0, 1}};
  // Exchanging the second and fourth corners reverses the direction of travel but keeps the
  // square, its normals and the texture coordinate of each corner.
  if (!clockwise) std::swap(v[1], v[3]);
  return v;
}

// Both triangles share the diagonal from corner 0 to corner 2 and run the same way round as the
// square, so culling takes both or neither.
const std::vector<uint16_t> kSquareIndices = {0, 1, 2, 0, 2, 3};

ColorValue Rgba(float r, float g, float b, float a) { return {r, g, b, a}; }

// The states of the model preview: lit, depth-tested, culling counter-clockwise faces, alpha
// blended, the texture modulated with the lit colour.
void SetPreviewStates(Device& device) {
  // Leaves the choice of texture to the caller. Calling it again undoes changes to the states,
  // light 0 and the material set here, which the depth test relies on.
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::DitherEnable, 1);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::ZEnable, 2);
  device.SetRenderState(RenderState::ZFunc, 4);
  device.SetRenderState(RenderState::CullMode, 3);
  device.SetRenderState(RenderState::Ambient, 0xFF333333);
  device.SetRenderState(RenderState::NormalizeNormals, 1);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  // Source alpha and inverse source alpha, added: the same blend OverMagenta computes.
  device.SetRenderState(RenderState::SrcBlend, 5);
  device.SetRenderState(RenderState::DestBlend, 6);
  device.SetRenderState(RenderState::BlendOp, 1);
  // Modulate multiplies argument 1, the texel, by argument 2, Current, which at stage 0 is the lit
  // vertex colour.
  device.SetTextureStageState(0, TextureStageState::ColorOp, 4);
  device.SetTextureStageState(0, TextureStageState::ColorArg1, 2);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, 1);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, 4);
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, 2);
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, 1);
  device.SetSamplerState(0, SamplerState::MagFilter, 2);
  device.SetSamplerState(0, SamplerState::MinFilter, 2);
  device.SetTransform(TransformState::World, MatrixIdentity());
  device.SetTransform(TransformState::View, MatrixIdentity());
  // A field of view of 90 degrees, so at depth d the view reaches d to each side. Square(1, 3)
  // therefore covers the middle third of the back buffer in both directions, and the centre pixel
  // is well inside it.
  device.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 10.0f));
  DeviceLight light;
  light.Type = LightType::Directional;
  // The light's ambient colour stays 0, which leaves the Ambient render state as the one source of
  // ambient light.
  light.Diffuse = Rgba(1, 1, 1, 1);
  light.Direction = {0, 0, 1};  // straight onto the squares
  light.Range = 1000;
  device.SetLight(0, light);
  device.LightEnable(0, true);
  DeviceMaterial material;
  material.Diffuse = Rgba(0.5f, 0.25f, 1.0f, 1.0f);
  material.Ambient = Rgba(1, 1, 1, 1);
  device.SetMaterial(material);
  device.SetFVF(static_cast<uint32_t>(VertexFormat::PositionNormalTexture));
}

void DrawSquare(Device& device, const std::vector<Vertex>& square) {
  device.SetStreamSource(0, Bytes(square), 0, 32);
  device.SetIndices(std::span<const uint16_t>(kSquareIndices));
  device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
}

// The centre pixel of the back buffer.
Pixel Centre(Device& device) { return Presented(device, {511, 511, 513, 513}).At(1, 1); }

// Lit colour: ambient state 0x33 x material ambient 1 + light diffuse x material diffuse x 1.
const Pixel kLitSquare{static_cast<uint8_t>(0x33 + 128), static_cast<uint8_t>(0x33 + 64), 255, 255};

TEST(Device, LightsVerticesWithAmbientAndDiffuseDirectionalLight) {
  Device& device = TheDevice();
  // Held from the first state to the last pixel read, so no other thread can change the device in
  // between. The checks are EXPECT, not ASSERT, so a failing one still reaches Unlock.
  device.Lock();
  SetPreviewStates(device);
  device.SetTexture(0, nullptr);  // no texture: the stage gives the lit colour
  device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
  device.BeginScene();
  DrawSquare(device, Square(1, 3));
  device.EndScene();
  // Red is 51 + 128 = 179 and green 51 + 64 = 115; blue would be 51 + 255 and is capped at 255.
  EXPECT_LE(MaxDifference(Centre(device), kLitSquare), 2);
  // Turned away from the light, only the ambient part is left.
  std::vector<Vertex> away = Square(1, 3);
  // Only the normals turn, not the corner order, so the square is not culled. The light runs along
  // +z: a normal of -z gives a diffuse factor of 1, +z gives -1, which counts as 0.
  for (Vertex& v : away) v.nz = 1;
  device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
  DrawSquare(device, away);
  EXPECT_LE(MaxDifference(Centre(device), (Pixel{0x33, 0x33, 0x33, 255})), 2);
  // Without lighting the vertex colour is white.
  device.SetRenderState(RenderState::Lighting, 0);
  device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
  DrawSquare(device, Square(1, 3));
  EXPECT_EQ(Centre(device), (Pixel{255, 255, 255, 255}));
  device.Unlock();
}

TEST(Device, CullsCounterClockwiseFacesAndKeepsTheNearerSquare) {
  Device& device = TheDevice();
  device.Lock();
  SetPreviewStates(device);
  device.SetTexture(0, nullptr);
  device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
  DrawSquare(device, Square(1, 3, false));
  EXPECT_EQ(Centre(device), (Pixel{0, 0, 0, 255})) << "counter-clockwise corners are culled";
  device.SetRenderState(RenderState::CullMode, 2);
  // No clear is needed before this draw: the culled square wrote neither colour nor depth.
  DrawSquare(device, Square(1, 3, false));
  EXPECT_LE(MaxDifference(Centre(device), kLitSquare), 2) << "culling clockwise faces keeps it";
  device.SetRenderState(RenderState::CullMode, 3);

  // A grey square behind, drawn after the near one, stays hidden; without the depth test it covers it.
  DeviceMaterial grey;
  // Without ambient or diffuse colour the emissive 0.5 alone remains, about 128 in each channel
  // whatever the light does. Alpha 1 makes the blend replace what lies beneath.
  grey.Ambient = Rgba(0, 0, 0, 1);
  grey.Emissive = Rgba(0.5f, 0.5f, 0.5f, 1);
  grey.Diffuse = Rgba(0, 0, 0, 1);
  for (const uint32_t zEnable : {2u, 0u}) {
    device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
    // Brings back the depth test and the coloured material that the previous round replaced.
    SetPreviewStates(device);
    DrawSquare(device, Square(1, 3));
    device.SetRenderState(RenderState::ZEnable, zEnable);
    device.SetMaterial(grey);
    // Twice the size at twice the depth, so it has the same outline on the screen as the near
    // square (2 / 6 = 1 / 3) and the centre pixel lies in both.
    DrawSquare(device, Square(2, 6));
    const Pixel want = zEnable != 0 ? kLitSquare : Pixel{128, 128, 128, 255};
    EXPECT_LE(MaxDifference(Centre(device), want), 2) << "z-buffer mode " << zEnable;
  }
  device.Unlock();
}

TEST(Device, ModulatesTheTextureWithTheLitColourAndBlendsByAlpha) {
  Device& device = TheDevice();
  Image half(4, 4);
  // One colour throughout, so filtering and texture coordinates cannot affect the result.
  for (uint32_t i = 0; i < 16; ++i) half.Set(i % 4, i / 4, {255, 255, 255, 128});
  const GfxTexture texture = GfxTexture::FromImage(half, PixelFormat::A8R8G8B8);
  device.Lock();
  SetPreviewStates(device);
  device.SetTexture(0, &texture);
  device.Clear(TargetAndZ(), 0xFF000000, 1.0f, 0);
  DrawSquare(device, Square(1, 3));
  // The background is black and adds nothing, so the result is the lit colour times alpha: 179 *
  // 128 / 255 gives 90, 115 gives 58 and 255 gives 128.
  const auto blended = [](int lit) { return static_cast<uint8_t>(std::lround(lit * 128 / 255.0)); };
  EXPECT_LE(MaxDifference(Centre(device), (Pixel{blended(kLitSquare[0]), blended(kLitSquare[1]), blended(255), 255})),
            2);
  // The device is shared, so the texture is taken off the stage again for the tests that follow.
  device.SetTexture(0, nullptr);
  device.Unlock();
}

TEST(Device, RefusesWhatItDoesNotFollow) {
  Device& device = TheDevice();
  EXPECT_THROW(device.SetRenderState(static_cast<RenderState>(8), 1), Error);  // fill mode
  // Each value from here on lies just outside or beyond what the device takes: Cull ends at 3,
  // Blend at 10, TextureOp at 4, stages at 0 and lights at 7.
  EXPECT_THROW(device.SetRenderState(RenderState::CullMode, 7), Error);
  EXPECT_THROW(device.SetRenderState(RenderState::SrcBlend, 13), Error);
  EXPECT_THROW(device.SetTextureStageState(1, TextureStageState::ColorOp, 4), Error);
  EXPECT_THROW(device.SetTextureStageState(0, TextureStageState::ColorOp, 7), Error);
  EXPECT_THROW(device.SetFVF(0x142), Error);
  DeviceLight point;
  point.Type = LightType::Point;
  EXPECT_THROW(device.SetLight(0, point), Error);
  EXPECT_THROW(device.LightEnable(8, true), Error);
  EXPECT_THROW(device.EndScene(), Error);
  device.BeginScene();
  // Scenes do not nest. The refused call leaves the first scene open, and the EndScene below
  // closes it.
  EXPECT_THROW(device.BeginScene(), Error);
  device.EndScene();
  // Indices naming vertices that were not set.
  device.SetFVF(static_cast<uint32_t>(VertexFormat::PositionNormalTexture));
  device.SetStreamSource(0, Bytes(Square(1, 3)), 0, 32);
  // The square has vertices 0 ... 3, so index 4 is one past the end.
  const std::vector<uint16_t> far = {0, 1, 4};
  device.SetIndices(std::span<const uint16_t>(far));
  EXPECT_THROW(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 1), Error);
  // With a base of -1, index 4 names vertex 3, which exists, but index 0 names vertex -1.
  EXPECT_THROW(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, -1, 0, 4, 0, 1), Error);
  // Two triangles take six indices and only three are set.
  EXPECT_THROW(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), Error);
}

// ---- The lock ---------------------------------------------------------------------------------

TEST(Device, CallsFromAnotherThreadWaitForTheHolder) {
  Device& device = TheDevice();
  device.Lock();
  // The second hold must be given back by its own Unlock, which is what the two checks of `done`
  // below tell apart.
  device.Lock();  // re-entrant
  device.Clear(Target(), 0xFF0000FF, 1.0f, 0);
  // Atomic because this thread reads it while the other may be writing it.
  std::atomic<bool> done = false;
  std::thread other([&] {
    device.Clear(Target(), 0xFF00FF00, 1.0f, 0);
    done = true;
  });
  // Gives the other thread time to reach its Clear; if the lock did not hold it back, `done` would
  // be set by now and the pixel green.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done);
  EXPECT_EQ(Presented(device, {0, 0, 1, 1}).At(0, 0), (Pixel{0, 0, 255, 255}));
  device.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done) << "held once more";
  device.Unlock();
  // Joining first makes sure the green clear has finished before the pixel is read.
  other.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(Presented(device, {0, 0, 1, 1}).At(0, 0), (Pixel{0, 255, 0, 255}));
}

TEST(Device, UnlockByAThreadThatHoldsNoLockIsRefused) {
  Device& device = TheDevice();
  // Relies on the earlier tests having matched each Lock with an Unlock on this thread.
  EXPECT_THROW(device.Unlock(), Error);
  device.Lock();
  // The check sits inside the thread because an exception that leaves a thread's function ends the
  // process.
  std::thread other([&] { EXPECT_THROW(device.Unlock(), Error); });
  other.join();
  // Succeeds because the refused Unlock of the other thread did not release this thread's hold.
  // After it the count is zero and one more is refused.
  device.Unlock();
  EXPECT_THROW(device.Unlock(), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx

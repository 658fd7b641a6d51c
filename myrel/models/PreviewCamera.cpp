/*
 * Derives the view of a model preview from a bounding box and an angle, and picks the part of the
 * back buffer to show. The steps build on each other: the centre and diagonal come first, the
 * distance follows from the diagonal, and the eye, depth planes and matrices follow from those.
 */
#include "myrel/models/PreviewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "myrel/graphics/gfx/Device.h"

namespace Myrel::ContentManagement {

namespace {

// A coordinate that is not a number, or infinite, is taken as 0 so that the view stays finite.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

// Clamps before narrowing, because the right or bottom edge of a huge centred rectangle can pass
// INT32_MAX.
int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

PreviewCamera PreviewCamera::Of(const float boundsMin[3], const float boundsMax[3], float rotation) {
  const gfx::Vector3 a{Finite(boundsMin[0]), Finite(boundsMin[1]), Finite(boundsMin[2])};
  const gfx::Vector3 b{Finite(boundsMax[0]), Finite(boundsMax[1]), Finite(boundsMax[2])};
  PreviewCamera camera;
  // Two finite bounds can still add up to infinity, so the result is checked again.
  camera.centre = {Finite((b.x + a.x) * 0.5f), Finite((b.y + a.y) * 0.5f), Finite((b.z + a.z) * 0.5f)};
  const float diagonal = gfx::Vec3Length({b.x - a.x, b.y - a.y, b.z - a.z});
  camera.diagonal = std::isfinite(diagonal) && diagonal >= kSmallestDiagonal ? diagonal : kSmallestDiagonal;
  camera.distance = 2.5f * camera.diagonal;
  camera.eye = {0, -camera.distance, camera.centre.z};
  camera.view = gfx::MatrixLookAtLH(camera.eye, {0, 0, camera.centre.z}, {0, 0, 1});
  // The planes lie half a diagonal either side of the centre, which holds the box at any turn
  // about z. A diagonal of 2 gives distance 5 and planes at 4 and 6.
  camera.nearPlane = camera.distance - 0.5f * camera.diagonal;
  camera.farPlane = camera.distance + 0.5f * camera.diagonal;
  camera.projection = gfx::MatrixPerspectiveFovLH(kFieldOfView, 1.0f, camera.nearPlane, camera.farPlane);
  camera.world = gfx::MatrixMultiply(gfx::MatrixTranslation(-camera.centre.x, -camera.centre.y, 0),
                                     gfx::MatrixRotationZ(rotation));
  return camera;
}

gfx::Rect PreviewCamera::SourceRectangle(const gfx::Rect& destination) {
  // Integer division toward zero, as C++ divides; 64 bits so that no rectangle overflows.
  const int64_t width = int64_t{destination.Right} - destination.Left;
  const int64_t height = int64_t{destination.Bottom} - destination.Top;
  // A destination 200 wider than the back buffer gives left = -100.
  const int64_t left = (gfx::Device::kBackBufferWidth - width) / 2;
  const int64_t top = (gfx::Device::kBackBufferHeight - height) / 2;
  return {Saturated(left), Saturated(top), Saturated(left + width), Saturated(top + height)};
}

}  // namespace Myrel::ContentManagement

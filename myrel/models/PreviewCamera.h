#pragma once

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement {

// How a model preview looks at a level of detail: from its bounding box, an eye on the -y side at
// the height of the box's centre, 2.5 box diagonals away, looking along +y with z up; a square
// field of view of a quarter turn's half (pi/4) whose depth range holds the box; the model moved so
// that the centre's x and y are on the axis, turned about z by the preview's rotation.
struct MYREL_CM_API PreviewCamera {
  // Bounds whose diagonal is smaller than this (all points equal, never set, or not numbers) are
  // framed as if it were this long, so that the depth range never collapses.
  static constexpr float kSmallestDiagonal = 1e-3f;
  static constexpr float kFieldOfView = 0.7853981852531433f;  // pi/4 as a 32-bit float

  gfx::Vector3 centre;
  float diagonal = 0;
  float distance = 0;
  gfx::Vector3 eye;
  float nearPlane = 0;
  float farPlane = 0;
  gfx::Matrix view;
  gfx::Matrix projection;
  gfx::Matrix world;

  static PreviewCamera Of(const float boundsMin[3], const float boundsMax[3], float rotation);

  // The rectangle of the back buffer shown in `destination`: of the same size, centred in the
  // back buffer. A destination larger than the back buffer gives a rectangle reaching past its
  // edges; presenting it shows the whole back buffer centred in the destination.
  static gfx::Rect SourceRectangle(const gfx::Rect& destination);
};

}  // namespace Myrel::ContentManagement

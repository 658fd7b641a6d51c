#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/PresentationTarget.h"

namespace Myrel::ContentManagement::gfx {

// A presentation target that keeps the pixels: a picture of a fixed size, transparent black until
// something is presented into it. What is presented outside the picture is cut off.
class MYREL_CM_API ImageTarget : public PresentationTarget {
 public:
  // Raises Myrel::Error unless both sides are 1 ... Image::kMaxSide.
  ImageTarget(uint32_t width, uint32_t height);

  void Receive(const Image& pixels, const Rect& destination) override;

  const Image& Picture() const { return m_Picture; }

 private:
  Image m_Picture;
};

}  // namespace Myrel::ContentManagement::gfx

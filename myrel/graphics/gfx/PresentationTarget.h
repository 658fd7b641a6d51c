#pragma once

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// Where the device presents a rectangle of its back buffer: a window, a widget, a picture. The
// previews draw into the back buffer and hand it to a target of the caller's choice.
class MYREL_CM_API PresentationTarget {
 public:
  virtual ~PresentationTarget() = default;

  // `pixels` is the presented rectangle of the back buffer, top row first, every pixel opaque
  // (the back buffer has no alpha of its own); `destination` is where it goes in the target, of
  // the same size. Called with the device locked: a target must not use the device.
  virtual void Receive(const Image& pixels, const Rect& destination) = 0;
};

}  // namespace Myrel::ContentManagement::gfx

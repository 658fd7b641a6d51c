#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// A unit vector or normalised position in 32 bits: bits 0-10 x and bits 11-21 y, each an 11-bit
// two's-complement integer over 1023; bits 22-31 z, a 10-bit two's-complement integer over 511.
class MYREL_CM_API PackedXYZ {
 public:
  PackedXYZ() = default;
  explicit PackedXYZ(uint32_t bits) : m_Bits(bits) {}

  uint32_t Bits() const { return m_Bits; }

  float GetX() const;
  float GetY() const;
  float GetZ() const;
  // Each stores trunc(f * 1023) (z: trunc(f * 511)) in its field and leaves the others alone.
  void SetX(float f);
  void SetY(float f);
  void SetZ(float f);

 private:
  uint32_t m_Bits = 0;
};

}  // namespace Myrel::ContentManagement

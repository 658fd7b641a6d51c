#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// A 16-bit float for texture coordinates: bit 15 the sign, bits 11-14 an exponent e, bits 0-10 a
// mantissa m; the value is +-m / 2^(19 - e).
class MYREL_CM_API s11e4 {
 public:
  s11e4() = default;
  explicit s11e4(uint16_t bits) : m_Bits(bits) {}
  // The encoder writes exponent 8 and the largest multiple of 1/2048 strictly below |f|, at most
  // 2047/2048: 0.5 stores 0x43FF, 1.0 and above 0x47FF. -0.0 and NaN count as not negative.
  explicit s11e4(float f) { *this = f; }

  uint16_t Bits() const { return m_Bits; }

  operator float() const;
  s11e4& operator=(float f);

 private:
  uint16_t m_Bits = 0;
};

}  // namespace Myrel::ContentManagement

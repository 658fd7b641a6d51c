#include "myrel/models/s11e4.h"

#include <cmath>

namespace Myrel::ContentManagement {

namespace {
constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kExponentEight = 8 << 11;
constexpr int kMantissaBits = 11;
}  // namespace

s11e4::operator float() const {
  const int exponent = (m_Bits >> kMantissaBits) & 0xF;
  const int mantissa = m_Bits & 0x7FF;
  const float magnitude = static_cast<float>(mantissa) / static_cast<float>(1 << (19 - exponent));
  return (m_Bits & kSignBit) != 0 ? -magnitude : magnitude;
}

s11e4& s11e4::operator=(float f) {
  uint16_t bits = kExponentEight;
  if (f < 0.0f) bits |= kSignBit;
  // Greedy binary expansion, each bit taken only when the rest is strictly greater; double holds
  // every partial difference of a float exactly.
  double rest = std::fabs(static_cast<double>(f));
  for (int k = 1; k <= kMantissaBits; ++k) {
    const double step = std::ldexp(1.0, -k);
    if (rest > step) {
      bits |= static_cast<uint16_t>(1u << (kMantissaBits - k));
      rest -= step;
    }
  }
  m_Bits = bits;
  return *this;
}

}  // namespace Myrel::ContentManagement

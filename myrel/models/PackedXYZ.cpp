/*
 * Packs three signed fractions into one 32-bit word and reads them back. The getters and setters
 * differ only in the shift and width they hand to one shared decoder and one shared encoder, and a
 * setter rewrites the whole word with just its own field replaced.
 */
#include "myrel/models/PackedXYZ.h"

#include <cmath>

namespace Myrel::ContentManagement {

namespace {

constexpr int kXShift = 0, kYShift = 11, kZShift = 22;
constexpr int kXYBits = 11, kZBits = 10;

float DecodeField(uint32_t bits, int shift, int width) {
  const uint32_t mask = (1u << width) - 1;
  const int32_t half = 1 << (width - 1);
  int32_t value = static_cast<int32_t>((bits >> shift) & mask);
  // Extends the sign by hand: with 11 bits half is 1024, so 0x7FF (2047) becomes -1 and 0x400
  // becomes -1024, which decodes to slightly below -1.
  if (value >= half) value -= 2 * half;
  return static_cast<float>(value) / static_cast<float>(half - 1);
}

// trunc(f * scale) as a two's-complement integer; values no integer type holds saturate, and NaN
// stores 0, so that every float has a defined encoding.
int64_t TruncatedScaled(float f, int32_t scale) {
  const double scaled = std::trunc(static_cast<double>(f) * scale);
  if (std::isnan(scaled)) return 0;
  // The limit lies just under 2^63 (about 9.22e18), so the cast below stays in range; an
  // out-of-range cast would be undefined.
  if (scaled >= 9.0e18) return INT64_MAX;
  if (scaled <= -9.0e18) return INT64_MIN;
  return static_cast<int64_t>(scaled);
}

uint32_t EncodeField(uint32_t bits, int shift, int width, float f) {
  const uint32_t mask = (1u << width) - 1;
  const int32_t scale = (1 << (width - 1)) - 1;
  const uint32_t field = static_cast<uint32_t>(static_cast<uint64_t>(TruncatedScaled(f, scale)) & mask);
  return (bits & ~(mask << shift)) | (field << shift);
}

}  // namespace

float PackedXYZ::GetX() const { return DecodeField(m_Bits, kXShift, kXYBits); }
float PackedXYZ::GetY() const { return DecodeField(m_Bits, kYShift, kXYBits); }
float PackedXYZ::GetZ() const { return DecodeField(m_Bits, kZShift, kZBits); }

void PackedXYZ::SetX(float f) { m_Bits = EncodeField(m_Bits, kXShift, kXYBits, f); }
void PackedXYZ::SetY(float f) { m_Bits = EncodeField(m_Bits, kYShift, kXYBits, f); }
void PackedXYZ::SetZ(float f) { m_Bits = EncodeField(m_Bits, kZShift, kZBits, f); }

}  // namespace Myrel::ContentManagement

#pragma once

#include <cstdint>

namespace Myrel::ContentManagement::gfx {

// Our own encoder of a DXT colour block, for the fast and normal qualities (the best quality is
// libsquish's cluster fit; see DXT). The end points start at the extremes of the block's colours
// along their principal axis and are then fitted by least squares to the indices they give, all
// measured against the decoded palette exactly as a decoder computes it. A block of one colour
// takes the pair of end points whose interpolated colour is nearest to it, from tables.
//
// Pixels are 16 RGBA quadruples in rows; only those whose bit is set in `mask` take part. In
// DXT1 a pixel with alpha below 128 is transparent: a block that has one is written in the
// three-colour mode, index 3 on exactly those pixels.
class DXTBlockEncoder {
 public:
  enum class Effort {
    Fast,    // one least-squares step, the block's mean colour where the block is nearly flat,
             // indices by projection on the line between the end points
    Normal,  // least squares until it gains nothing, exact indices, and for blocks of more than
             // two colours DXT1's three-colour mode and a search of the neighbouring end points
             // on the 5:6:5 grid
  };

  // Writes the 8 bytes of the colour block (both end points, then 2-bit indices).
  static void EncodeColour(const uint8_t* rgba, int mask, bool dxt1, Effort effort, uint8_t* out);
  // Writes DXT3's 8 bytes of explicit alpha: each pixel's alpha rounded to 4 bits, 0 outside
  // `mask`.
  static void EncodeExplicitAlpha(const uint8_t* rgba, int mask, uint8_t* out);

  DXTBlockEncoder() = delete;
};

}  // namespace Myrel::ContentManagement::gfx

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::gfx {

// How hard the DXT1/DXT3 encoder works for each 4 x 4 block (bench/bench_dxt measures each):
//   Fast    end points along the principal axis of the block's colours, improved once by least
//           squares; about the speed and quality of stb_dxt's high-quality mode.
//   Normal  the same improved until it gains nothing, with the flattened block, DXT1's
//           three-colour mode and the neighbouring end points on the 5:6:5 grid tried too; within
//           a tenth of a decibel of Best at a fraction of its time.
//   Best    libsquish's cluster fit with more candidates tried for every block (see DXT::Fit);
//           the slowest, and what a texture was encoded with before the choice existed.
// Every quality decides each block on its own pixels, so its bytes do not depend on the threads.
enum class DXTQuality { Fast, Normal, Best };

// "fast", "normal", "best".
MYREL_CM_API std::string DXTQualityName(DXTQuality quality);
// The quality of one of those names; nothing for any other text.
MYREL_CM_API std::optional<DXTQuality> ParseDXTQuality(std::string_view name);

}  // namespace Myrel::ContentManagement::gfx

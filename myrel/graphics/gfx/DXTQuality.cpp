/*
 * Maps encoder qualities to lower-case names and back; parsing compares with DXTQualityName's own
 * output, so both directions share one spelling and the match is exact, case included.
 */
#include "myrel/graphics/gfx/DXTQuality.h"

namespace Myrel::ContentManagement::gfx {

std::string DXTQualityName(DXTQuality quality) {
  switch (quality) {
    case DXTQuality::Fast:
      return "fast";
    case DXTQuality::Normal:
      return "normal";
    case DXTQuality::Best:
      return "best";
  }
  return "normal";
}

std::optional<DXTQuality> ParseDXTQuality(std::string_view name) {
  for (DXTQuality quality : {DXTQuality::Fast, DXTQuality::Normal, DXTQuality::Best}) {
    if (name == DXTQualityName(quality)) return quality;
  }
  return std::nullopt;
}

}  // namespace Myrel::ContentManagement::gfx

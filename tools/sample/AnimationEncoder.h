#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "myrel/animation/CompiledAnimation.h"

namespace Myrel::Samples {

// Writes compiled animations as the game stores them, for the sample's animation entries: the
// inverse of CompiledAnimation's reader (the library only reads them). Counts and lengths are
// taken from the records; each XSEQ's RotationCount is set from its rotation values.
class AnimationEncoder {
 public:
  // The unpacked bytes: 12 zero bytes, `name`, 4 zero bytes, the body length, the body.
  static std::vector<uint8_t> Unpacked(const std::string& name, const ContentManagement::CompiledAnimation& animation);
  // An entry's data: a uint32 0 and the unpacked bytes as a raw LZO1X stream.
  static std::vector<uint8_t> EntryData(const std::string& name, const ContentManagement::CompiledAnimation& animation);
};

}  // namespace Myrel::Samples

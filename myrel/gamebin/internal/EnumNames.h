#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Myrel::ContentManagement::GameBIN {

// Looks up the index of `text` in `names` the way the definition listing names its kinds and
// destinations: case-insensitively, surrounding blanks ignored, or as the decimal number of an
// index (optional sign, no other characters). None when nothing matches.
class EnumNames {
 public:
  static std::optional<int32_t> Find(std::span<const std::string_view> names, std::string_view text);
  static std::string_view TrimBlanks(std::string_view text);
  static bool EqualIgnoringCase(std::string_view a, std::string_view b);

  EnumNames() = delete;
};

}  // namespace Myrel::ContentManagement::GameBIN

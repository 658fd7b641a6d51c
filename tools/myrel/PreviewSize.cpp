/*
 * Splits the text at its first 'x' and turns both sides into numbers, with one message for every
 * refusal.
 */
#include "tools/myrel/PreviewSize.h"

#include "myrel/graphics/gfx/Device.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

std::pair<int32_t, int32_t> ParsePreviewSize(const std::string& text) {
  using ContentManagement::gfx::Device;
  const auto fail = [&]() -> std::pair<int32_t, int32_t> {
    throw UsageError("--size must be WIDTHxHEIGHT, each 1 ... 1024 (the device's back buffer), not '" + text + "'");
  };
  const size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return fail();
  const auto side = [&](const std::string& digits) {
    // Four digits at most keep std::stoi within range. A second 'x', a sign or a space is refused
    // here as a non-digit, and fail() throws, so stoi is not reached.
    if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) fail();
    return std::stoi(digits);
  };
  const int32_t width = side(text.substr(0, x)), height = side(text.substr(x + 1));
  if (width < 1 || height < 1 || width > Device::kBackBufferWidth || height > Device::kBackBufferHeight) {
    return fail();
  }
  return {width, height};
}

}  // namespace Myrel::Cli

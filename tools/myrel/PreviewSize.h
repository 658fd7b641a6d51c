#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Myrel::Cli {

// The --size of a preview, "WIDTHxHEIGHT", each side 1 ... the device's back buffer (1024); a
// UsageError otherwise.
std::pair<int32_t, int32_t> ParsePreviewSize(const std::string& text);

}  // namespace Myrel::Cli

// The shader disassembler over arbitrary bytes: it must never crash or read outside the input,
// both renderings must agree on completeness, and an incomplete listing must end in the line
// that says what was wrong.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "myrel/graphics/gfx/ShaderDisassembler.h"

using Myrel::ContentManagement::gfx::ShaderDisassembler;
using Myrel::ContentManagement::gfx::ShaderListingStyle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> program(data, size);
  const auto plain = ShaderDisassembler::Disassemble(program, ShaderListingStyle::PlainText);
  const auto html = ShaderDisassembler::Disassemble(program, ShaderListingStyle::Html);
  if (plain.Complete != html.Complete) std::abort();
  if (plain.Text.empty() || plain.Text.back() != '\n') std::abort();
  const bool hasError = plain.Text.find("// error at offset ") != std::string::npos;
  if (plain.Complete == hasError) std::abort();
  return 0;
}

// The shader disassembler over arbitrary bytes: it must never crash or read outside the input,
// both renderings must agree on completeness, and an incomplete listing must end in the line
// that says what was wrong.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "myrel/graphics/gfx/ShaderDisassembler.h"

using Myrel::ContentManagement::gfx::ShaderDisassembler;
using Myrel::ContentManagement::gfx::ShaderListingStyle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> program(data, size);
  const auto plain = ShaderDisassembler::Disassemble(program, ShaderListingStyle::PlainText);
  const auto html = ShaderDisassembler::Disassemble(program, ShaderListingStyle::Html);
  if (plain.Complete != html.Complete) std::abort();
  if (plain.Text.empty() || plain.Text.back() != '\n') std::abort();
  // Only the last line can say why reading stopped; text from the program (constant names)
  // never starts a line.
  const std::string& text = plain.Text;
  const size_t previousBreak = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  const size_t lastLine = previousBreak == std::string::npos ? 0 : previousBreak + 1;
  const bool endsInError = text.compare(lastLine, 19, "// error at offset ") == 0;
  if (plain.Complete == endsInError) std::abort();
  if (text.find("\n// error at offset ") < previousBreak) std::abort();
  return 0;
}

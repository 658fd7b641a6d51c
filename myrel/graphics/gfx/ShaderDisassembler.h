#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::gfx {

// How a listing is rendered: plain assembly text, or the same text with HTML colour markup
// around its tokens (inside one <pre> element; the colours are listed in the README).
enum class ShaderListingStyle { PlainText, Html };

// The listing of one program, complete or up to the point where reading stopped.
struct MYREL_CM_API ShaderListing {
  std::string Text;
  // False when the program could not be read to its end token; the last line of Text then
  // says what was wrong and at which byte offset.
  bool Complete = false;
};

// Disassembles Direct3D 9 shader bytecode (vertex and pixel shaders of versions 1.x, 2.0, 2.x
// and 3.0) into the conventional assembly text, one instruction per line:
//
//   vs_2_0
//   dcl_position v0
//   m4x4 oPos, v0, c0
//   mov oT0.xy, v1
//
// The program is a stream of little-endian 32-bit tokens: a version token, then instructions
// and comment blocks, then the end token 0x0000FFFF. Input is untrusted: an unknown opcode, a
// token stream cut short or a missing end token gives the listing up to that point and one
// line "// error: ..." naming the problem; nothing is read outside the given bytes.
class MYREL_CM_API ShaderDisassembler {
 public:
  static ShaderListing Disassemble(std::span<const uint8_t> program,
                                   ShaderListingStyle style = ShaderListingStyle::PlainText);
};

}  // namespace Myrel::ContentManagement::gfx

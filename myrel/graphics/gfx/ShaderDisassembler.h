#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::gfx {

// How a listing is rendered: plain assembly text, or the same text with HTML colour markup
// around its tokens (inside one <pre> element; the colours are listed in the README).
enum class ShaderListingStyle { PlainText, Html };

enum class ShaderKind { Vertex, Pixel };

// What a program's version token says: "vs_2_0" is a vertex shader of version 2.0.
struct MYREL_CM_API ShaderVersion {
  ShaderKind Kind = ShaderKind::Vertex;
  uint32_t Major = 0;
  // 1 for 2.x, 0xFF for the software versions 2_sw and 3_sw.
  uint32_t Minor = 0;
  // As the listing's first line names it: "vs_2_0", "ps_2_x", "vs_3_sw".
  std::string Profile;
  // "2.0", "2.x", "3.sw".
  std::string Number;
};

// The listing of one program, complete or up to the point where reading stopped.
struct MYREL_CM_API ShaderListing {
  std::string Text;
  // False when the program could not be read to its end token; the last line of Text then
  // says what was wrong and at which byte offset.
  bool Complete = false;
  // None when the version token is missing or names no version listed below.
  std::optional<ShaderVersion> Version;
  // The instructions listed: declarations, definitions and phase markers count, comment
  // blocks and the end token do not.
  uint32_t InstructionCount = 0;
};

// Disassembles Direct3D 9 shader bytecode (vertex and pixel shaders of versions 1.x, 2.0, 2.x
// and 3.0) into the conventional assembly text, one instruction per line, each version and
// instruction line indented by four spaces as Direct3D's own disassembler writes them:
//
//       vs_2_0
//       dcl_position v0
//       m4x4 oPos, v0, c0
//       mov oT0.xy, v1
//
// Comment lines ("// comment block ...", "// error ...") start at the margin. The program is a
// stream of little-endian 32-bit tokens: a version token, then instructions and comment blocks,
// then the end token 0x0000FFFF. From version 2.0 on an instruction token gives the
// instruction's length in tokens; where an assembler left that field 0, the instruction is read
// by its opcode's operands as in the earlier versions. Input is untrusted: an unknown opcode, a
// token stream cut short or a missing end token gives the listing up to that point and one line
// "// error: ..." naming the problem; nothing is read outside the given bytes.
class MYREL_CM_API ShaderDisassembler {
 public:
  static ShaderListing Disassemble(std::span<const uint8_t> program,
                                   ShaderListingStyle style = ShaderListingStyle::PlainText);
};

}  // namespace Myrel::ContentManagement::gfx

/*
 * Turns Direct3D 9 shader bytecode into an assembly listing, as plain text or coloured HTML. A
 * TokenStream hands out 32-bit tokens; Disassembly reads the version token first, because the
 * shader kind and version decide how later tokens are understood, then one instruction or comment
 * at a time until the end token. Each becomes a Line of Pieces, and rendering happens once at the
 * end. Malformed input throws a Stop, which Run turns into a last error line, so whatever was read
 * before it still appears in the listing.
 */
#include "myrel/graphics/gfx/ShaderDisassembler.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "myrel/common/ByteReader.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// Token layout of Direct3D 9 shader bytecode.
constexpr uint32_t kEndToken = 0x0000FFFF;
// Found in the low 16 bits of a token; the bits above hold the comment's length.
constexpr uint16_t kCommentOpcode = 0xFFFE;
constexpr uint16_t kPhaseOpcode = 0xFFFD;
// Set in operand tokens and clear in instruction tokens, which is how a misplaced operand is told
// from an instruction.
constexpr uint32_t kParameterBit = 0x80000000;
// This bit and kPredicatedBit have these meanings in instruction tokens only; in an operand the
// same bits are part of the register type (see TypeOf).
constexpr uint32_t kCoIssueBit = 0x40000000;
constexpr uint32_t kPredicatedBit = 0x10000000;
constexpr uint32_t kRelativeBit = 0x00002000;

// The numbers are those TypeOf extracts. Types 3 and 6 name different registers depending on
// shader kind and version, which RegisterName resolves.
enum RegisterType : uint32_t {
  kTemp = 0,
  kInput = 1,
  kConst = 2,
  kAddrOrTexture = 3,
  kRastOut = 4,
  kAttrOut = 5,
  kTexCrdOutOrOutput = 6,
  kConstInt = 7,
  kColorOut = 8,
  kDepthOut = 9,
  kSampler = 10,
  kConst2 = 11,
  kConst3 = 12,
  kConst4 = 13,
  kConstBool = 14,
  kLoop = 15,
  kTempFloat16 = 16,
  kMisc = 17,
  kLabel = 18,
  kPredicate = 19,
};

// The opcodes that some code below treats specially; the rest need no more than their row in
// kOpcodes.
enum Opcode : uint16_t {
  kDcl = 31,
  kSincos = 37,
  kIfc = 41,
  kBreakc = 45,
  kDefb = 47,
  kDefi = 48,
  kTexcoord = 64,
  kTex = 66,
  kDef = 81,
  kSetp = 94,
};

struct OpcodeInfo {
  uint16_t opcode;
  std::string_view name;
  // Either 0 or 1: ReadOperation reads a single destination whenever this is not zero.
  uint8_t destinations;
  // The number of sources as versions 1.x have them, where instructions carry no length (see
  // SourceCountByOpcode for what changed in 2.0 and 3.0).
  uint8_t sources;
};

constexpr OpcodeInfo kOpcodes[] = {
    {0, "nop", 0, 0},           {1, "mov", 1, 1},           {2, "add", 1, 2},         {3, "sub", 1, 2},
    {4, "mad", 1, 3},           {5, "mul", 1, 2},           {6, "rcp", 1, 1},         {7, "rsq", 1, 1},
    {8, "dp3", 1, 2},           {9, "dp4", 1, 2},           {10, "min", 1, 2},        {11, "max", 1, 2},
    {12, "slt", 1, 2},          {13, "sge", 1, 2},          {14, "exp", 1, 1},        {15, "log", 1, 1},
    {16, "lit", 1, 1},          {17, "dst", 1, 2},          {18, "lrp", 1, 3},        {19, "frc", 1, 1},
    {20, "m4x4", 1, 2},         {21, "m4x3", 1, 2},         {22, "m3x4", 1, 2},       {23, "m3x3", 1, 2},
    {24, "m3x2", 1, 2},         {25, "call", 0, 1},         {26, "callnz", 0, 2},     {27, "loop", 0, 2},
    {28, "ret", 0, 0},          {29, "endloop", 0, 0},      {30, "label", 0, 1},      {31, "dcl", 1, 0},
    {32, "pow", 1, 2},          {33, "crs", 1, 2},          {34, "sgn", 1, 3},        {35, "abs", 1, 1},
    {36, "nrm", 1, 1},          {37, "sincos", 1, 3},       {38, "rep", 0, 1},        {39, "endrep", 0, 0},
    {40, "if", 0, 1},           {41, "if", 0, 2},           {42, "else", 0, 0},       {43, "endif", 0, 0},
    {44, "break", 0, 0},        {45, "break", 0, 2},        {46, "mova", 1, 1},       {47, "defb", 1, 0},
    {48, "defi", 1, 0},         {64, "texcoord", 1, 0},     {65, "texkill", 1, 0},    {66, "tex", 1, 0},
    {67, "texbem", 1, 1},       {68, "texbeml", 1, 1},      {69, "texreg2ar", 1, 1},  {70, "texreg2gb", 1, 1},
    {71, "texm3x2pad", 1, 1},   {72, "texm3x2tex", 1, 1},   {73, "texm3x3pad", 1, 1}, {74, "texm3x3tex", 1, 1},
    {76, "texm3x3spec", 1, 2},  {77, "texm3x3vspec", 1, 1}, {78, "expp", 1, 1},       {79, "logp", 1, 1},
    {80, "cnd", 1, 3},          {81, "def", 1, 0},          {82, "texreg2rgb", 1, 1}, {83, "texdp3tex", 1, 1},
    {84, "texm3x2depth", 1, 1}, {85, "texdp3", 1, 1},       {86, "texm3x3", 1, 1},    {87, "texdepth", 1, 0},
    {88, "cmp", 1, 3},          {89, "bem", 1, 2},          {90, "dp2add", 1, 3},     {91, "dsx", 1, 1},
    {92, "dsy", 1, 1},          {93, "texldd", 1, 4},       {94, "setp", 1, 2},       {95, "texldl", 1, 2},
    {96, "breakp", 0, 1},
};

// Searches by value because the numbering has gaps (49 to 63, and 75), so an opcode is not an
// index into the table. Gives null for an unknown opcode.
const OpcodeInfo* FindOpcode(uint16_t opcode) {
  for (const auto& info : kOpcodes) {
    if (info.opcode == opcode) return &info;
  }
  return nullptr;
}

// Indexed by the usage number of a dcl token, so the order must not change.
constexpr std::array<std::string_view, 14> kUsageNames = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample",
};

// Indexed by the comparison number in the instruction token. Entry 0 is a placeholder:
// OperationName rejects 0 before looking here.
constexpr std::array<std::string_view, 7> kComparisons = {"", "_gt", "_eq", "_ge", "_lt", "_ne", "_le"};

constexpr char kComponents[] = {'x', 'y', 'z', 'w'};

// "0x" and eight digits need 11 bytes with the terminator, which fits the buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string FormatFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The kind affects nothing but the HTML colour; plain text ignores it.
enum class PieceKind { Plain, Keyword, Register, Number, Comment, Error };

struct Piece {
  PieceKind kind;
  std::string text;
};

using Line = std::vector<Piece>;

// Why reading stopped, and the byte offset of the token at fault.
struct Stop {
  size_t offset;
  std::string message;
};

// Whole little-endian tokens of the program. From version 2.0 on, each instruction states its
// length; while it is read, the stream is limited to that length so that a malformed operand
// can never swallow the next instruction.
class TokenStream {
 public:
  // The division drops one to three trailing bytes, so they are not handed out as a token.
  explicit TokenStream(std::span<const uint8_t> bytes) : m_Bytes(bytes), m_Limit(bytes.size() / 4) {}

  size_t Position() const { return m_Position; }
  size_t Offset() const { return m_Position * 4; }
  // Counts up to the current limit, so inside an instruction with a length this is what is left of
  // that instruction.
  size_t Remaining() const { return m_Limit - m_Position; }
  // Looks at the whole program, not at the limit.
  bool AtEnd() const { return m_Position >= m_Bytes.size() / 4; }

  // Returns the next token, or throws a Stop that says why there is none. `what` names the
  // expected item in the message. A limit below the program's end means the length field cut the
  // instruction short; otherwise the program itself ran out, "inside" a token if stray bytes
  // follow, as with 10 bytes, or "before" it.
  uint32_t Next(std::string_view what) {
    if (m_Position >= m_Limit) {
      if (m_Limit < m_Bytes.size() / 4) {
        throw Stop{Offset(), std::string(what) + " is missing: the instruction's length field ends it early"};
      }
      const bool partial = m_Bytes.size() % 4 != 0;
      throw Stop{Offset(), "the program ends " + std::string(partial ? "inside" : "before") + " " + std::string(what)};
    }
    uint32_t token;
    // Copying avoids a misaligned read, since the bytes may start at any address. The value takes
    // the machine's byte order.
    std::memcpy(&token, m_Bytes.data() + Offset(), 4);
    ++m_Position;
    return token;
  }

  // The caller must check `count` against Remaining() first: Next trusts the limit, and one beyond
  // the program would let it read past the bytes.
  void LimitTo(size_t count) { m_Limit = m_Position + count; }
  void Unlimit() { m_Limit = m_Bytes.size() / 4; }

 private:
  std::span<const uint8_t> m_Bytes;
  size_t m_Limit;
  size_t m_Position = 0;
};

// The type is kept beside the text because ReadDeclaration needs it to interpret the usage token.
struct Destination {
  uint32_t type;
  std::string text;
  // Instruction modifiers carried by the destination token: shift, _sat, _pp, _centroid.
  std::string suffix;
};

// Reads one program and is used for a single Run: tokens are consumed and lines accumulate without
// being reset.
class Disassembly {
 public:
  explicit Disassembly(std::span<const uint8_t> program) : m_Tokens(program) {}

  // `complete` becomes true only once the end token has been read. The version stays unset if the
  // version token was at fault, and the count covers the instructions read before the error.
  ShaderListing Run(ShaderListingStyle style) {
    bool complete = false;
    try {
      ReadVersion();
      while (ReadNext()) {
      }
      complete = true;
    } catch (const Stop& stop) {
      m_Lines.push_back(
          {{PieceKind::Error, "// error at offset " + std::to_string(stop.offset) + ": " + stop.message}});
    }
    return {Render(style), complete, m_Version, m_InstructionCount};
  }

 private:
  bool IsPixel() const { return m_Pixel; }
  bool IsVertex() const { return !m_Pixel; }
  // From 2.0 on, bits 24 to 27 of an instruction token count its operand tokens.
  bool HasLengthField() const { return m_Major >= 2; }
  // Relative addressing carries its own address token from vs_2_0 and ps_3_0 on; vs_1_1 uses
  // a0.x implicitly, and earlier pixel shaders have none.
  bool SourceHasAddressToken() const { return IsVertex() ? m_Major >= 2 : m_Major >= 3; }
  bool DestinationHasAddressToken() const { return m_Major >= 3; }

  // The upper half gives the shader kind, the lower half major and minor version: 0xFFFF0300 is
  // ps_3_0 and 0xFFFE0101 is vs_1_1.
  void ReadVersion() {
    const uint32_t token = m_Tokens.Next("the version token");
    const uint32_t kind = token >> 16;
    if (kind != 0xFFFE && kind != 0xFFFF) throw Stop{0, "not a shader program: version token " + Hex(token)};
    // Must be set before IsKnownVersion, whose limit for 1.x depends on the shader kind.
    m_Pixel = kind == 0xFFFF;
    m_Major = (token >> 8) & 0xFF;
    m_Minor = token & 0xFF;
    if (!IsKnownVersion()) throw Stop{0, "unsupported shader version " + Hex(token)};
    std::string minor = std::to_string(m_Minor);
    if (m_Minor == 0xFF) {
      minor = "sw";
    } else if (m_Major == 2 && m_Minor == 1) {
      minor = "x";
    }
    const std::string major = std::to_string(m_Major);
    // Assigned after both checks, so a version that is present is also a supported one.
    m_Version = ShaderVersion{m_Pixel ? ShaderKind::Pixel : ShaderKind::Vertex, m_Major, m_Minor,
                              (m_Pixel ? "ps_" : "vs_") + major + "_" + minor, major + "." + minor};
    AddIndented({{PieceKind::Keyword, m_Version->Profile}});
  }

  // Version and instruction lines are indented as Direct3D's disassembler writes them; comment
  // lines are not.
  void AddIndented(Line line) {
    line.insert(line.begin(), {PieceKind::Plain, "    "});
    m_Lines.push_back(std::move(line));
  }

  // Counts instructions, including phase, dcl and def; the version line and comments go around it.
  // Since the line is complete when it arrives, a failed instruction is neither listed nor
  // counted.
  void AddInstruction(Line line) {
    AddIndented(std::move(line));
    ++m_InstructionCount;
  }

  // Accepts ps_1_0 to ps_1_4, vs_1_0 and vs_1_1, then 2.0, 2.x and 3.0 with their software
  // variants, whose minor version is 0xFF.
  bool IsKnownVersion() const {
    switch (m_Major) {
      case 1:
        return m_Minor <= (m_Pixel ? 4u : 1u);
      case 2:
        return m_Minor == 0 || m_Minor == 1 || m_Minor == 0xFF;
      case 3:
        return m_Minor == 0 || m_Minor == 0xFF;
      default:
        return false;
    }
  }

  // Reads one instruction or comment block; false after the end token.
  bool ReadNext() {
    // Checked ahead of Next so that a missing end token gets its own message, also when a few
    // stray bytes are left.
    if (m_Tokens.AtEnd()) throw Stop{m_Tokens.Offset(), "the program ends without its end token"};
    const size_t offset = m_Tokens.Offset();
    const uint32_t token = m_Tokens.Next("an instruction");
    // The whole token is compared, not just its opcode half. Anything after it is left unread.
    if (token == kEndToken) return false;
    const auto opcode = static_cast<uint16_t>(token & 0xFFFF);
    // Comments are handled before the table lookup because they have no row there and their length
    // field is wider than an instruction's.
    if (opcode == kCommentOpcode && (token & kParameterBit) == 0) {
      ReadComment(token, offset);
      return true;
    }
    // In versions 1.x, which carry no lengths, an operand too many in one instruction surfaces
    // here.
    if (token & kParameterBit) throw Stop{offset, "expected an instruction, found the parameter token " + Hex(token)};
    if (opcode == kPhaseOpcode) {
      AddInstruction({{PieceKind::Keyword, "phase"}});
      return true;
    }
    const OpcodeInfo* info = FindOpcode(opcode);
    if (info == nullptr) throw Stop{offset, "unknown opcode " + std::to_string(opcode) + " (token " + Hex(token) + ")"};
    AddInstruction(ReadInstruction(*info, token, offset));
    return true;
  }

  void ReadComment(uint32_t token, size_t offset) {
    // Fifteen bits of length, counted in tokens: 0x0002FFFE is followed by 2 tokens, or 8 bytes.
    const size_t length = (token >> 16) & 0x7FFF;
    // Checked before the buffer is allocated, so a truncated program is reported at the comment's
    // own offset and not somewhere inside it.
    if (length > m_Tokens.Remaining()) {
      throw Stop{offset, "comment block of " + std::to_string(length) + " tokens runs past the end of the program"};
    }
    std::vector<uint8_t> payload(length * 4);
    for (size_t i = 0; i < length; ++i) {
      const uint32_t word = m_Tokens.Next("a comment block");
      std::memcpy(payload.data() + 4 * i, &word, 4);
    }
    // FourCC reads four bytes, so an empty comment must not reach it.
    const std::string tag = length > 0 ? FourCC(payload) : std::string();
    std::string text = "// comment block";
    if (!tag.empty()) text += " " + tag;
    text += ", " + std::to_string(length * 4) + " bytes";
    m_Lines.push_back({{PieceKind::Comment, text}});
    if (tag == "CTAB") {
      // The tag is cut off because the table's offsets count from the header behind it. The tag
      // matched, so at least 4 bytes are there.
      for (auto& line : DescribeConstantTable(std::span<const uint8_t>(payload).subspan(4))) {
        m_Lines.push_back({{PieceKind::Comment, std::move(line)}});
      }
    }
  }

  // The constants a compiler recorded in its constant table, one line each ("//   c0-c3 World"),
  // or nothing when the table does not hold together. The table is a header of seven u32
  // (size, creator, version, constant count, constant offset, flags, target), then 20-byte
  // constant records (name offset, u16 register set, index and count, u16 reserved, type and
  // default value offsets); offsets count from the header.
  static std::vector<std::string> DescribeConstantTable(std::span<const uint8_t> table) {
    std::vector<std::string> lines;
    try {
      ByteReader header(table, "constant table");
      // Passes over size, creator and version. Flags and target, after the two fields read next,
      // are not needed.
      header.Skip(12);
      const uint32_t count = header.ReadU32();
      const uint32_t first = header.ReadU32();
      ByteReader records(table, "constant table");
      records.Seek(first);
      records.RequireCount(count, 20, "constants");
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameOffset = records.ReadU32();
        const uint16_t set = records.ReadU16();
        const uint16_t index = records.ReadU16();
        const uint16_t registers = records.ReadU16();
        // Completes the 20-byte record: 4 + 2 + 2 + 2 bytes are read above, and the reserved field
        // and two offsets make up the other 10.
        records.Skip(10);
        lines.push_back("//   " + RegisterRange(set, index, registers) + " " + ConstantName(table, nameOffset));
      }
    } catch (const FormatError&) {
      // Lines collected so far are dropped too, so the listing shows the table in full or not at
      // all; disassembly then carries on.
      return {};
    }
    return lines;
  }

  // Set 2, index 0 and count 4 give "c0-c3"; a count of 0 or 1 gives the single register. A set
  // beyond the four known ones is shown as "?".
  static std::string RegisterRange(uint16_t set, uint16_t index, uint16_t count) {
    static constexpr const char* kSets[] = {"b", "i", "c", "s"};
    const std::string prefix = set < 4 ? kSets[set] : "?";
    std::string range = prefix + std::to_string(index);
    if (count > 1) range += "-" + prefix + std::to_string(index + count - 1);
    return range;
  }

  // A constant's name, shown as printable ASCII only.
  static std::string ConstantName(std::span<const uint8_t> table, uint32_t offset) {
    ByteReader reader(table, "constant table");
    reader.Seek(offset);
    std::string name;
    // Replacing control characters keeps a line break in a name from splitting the listing line.
    for (const char c : reader.ReadZString()) name += c >= 0x20 && c <= 0x7E ? c : '?';
    return name;
  }

  // Needs at least four bytes. Returns an empty string unless all four are visible ASCII; a space
  // does not count as visible.
  static std::string FourCC(std::span<const uint8_t> payload) {
    std::string tag;
    for (size_t i = 0; i < 4; ++i) {
      if (payload[i] < 0x21 || payload[i] > 0x7E) return {};
      tag += static_cast<char>(payload[i]);
    }
    return tag;
  }

  Line ReadInstruction(const OpcodeInfo& info, uint32_t token, size_t offset) {
    // Taken after the instruction token, so `used` counts operand tokens only, just as the length
    // field does.
    const size_t first = m_Tokens.Position();
    // Some assemblers leave the length field 0: such an instruction is read by its opcode, as
    // before 2.0. Instructions without operands have length 0 either way.
    std::optional<size_t> length;
    if (HasLengthField() && ((token >> 24) & 0xF) != 0) {
      // 0x03000002 is an add with 3 operand tokens: one destination and two sources.
      length = (token >> 24) & 0xF;
      // LimitTo relies on this check.
      if (*length > m_Tokens.Remaining()) {
        throw Stop{offset, "instruction " + std::string(info.name) + " of " + std::to_string(*length) +
                               " tokens runs past the end of the program"};
      }
      m_Tokens.LimitTo(*length);
    }
    Line line;
    if (info.opcode == kDcl) {
      line = ReadDeclaration();
    } else if (info.opcode == kDef || info.opcode == kDefi || info.opcode == kDefb) {
      line = ReadDefinition(info);
    } else {
      line = ReadOperation(info, token, offset, length.has_value());
    }
    const size_t used = m_Tokens.Position() - first;
    // Mainly catches dcl, def, defi and defb, whose operand count is fixed: def uses 5 tokens, so
    // a length of 6 ends here. Other instructions read sources until the length is used up.
    if (length && used != *length) {
      throw Stop{offset, "instruction " + std::string(info.name) + " has " + std::to_string(*length) +
                             " tokens in its length field but uses " + std::to_string(used)};
    }
    // Without this the next instruction would still be held to the old limit.
    m_Tokens.Unlimit();
    return line;
  }

  // Reads the operands in the order they are stored: destination, predicate, then sources.
  // Relative address tokens are consumed along with the register they belong to.
  Line ReadOperation(const OpcodeInfo& info, uint32_t token, size_t offset, bool lengthGiven) {
    std::string name = OperationName(info, token, offset);
    std::optional<Destination> destination;
    if (info.destinations > 0) destination = ReadDestination();
    std::string predicate;
    // The predicate is stored after the destination but printed in front of the name, as in "(p0)
    // mov r0, r1".
    if (HasLengthField() && (token & kPredicatedBit)) predicate = "(" + ReadSource() + ")";

    // Where the instruction gives its length, the length decides how many sources follow;
    // otherwise the opcode does.
    std::vector<std::string> sources;
    // Loops on remaining tokens, not on a source count, because a source with relative addressing
    // can take two tokens.
    if (lengthGiven) {
      while (m_Tokens.Remaining() > 0) sources.push_back(ReadSource());
    } else {
      for (size_t i = SourceCountByOpcode(info); i > 0; --i) sources.push_back(ReadSource());
    }

    Line line;
    // The "+" marks a ps_1_x instruction paired with the one before it.
    if (IsPixel() && !HasLengthField() && (token & kCoIssueBit)) line.push_back({PieceKind::Plain, "+"});
    if (!predicate.empty()) {
      line.push_back({PieceKind::Register, predicate});
      line.push_back({PieceKind::Plain, " "});
    }
    // Modifiers of the destination are written on the instruction name: "mul_x2_sat r0, r1, r2".
    if (destination) name += destination->suffix;
    line.push_back({PieceKind::Keyword, name});
    std::vector<Piece> operands;
    if (destination) operands.push_back({PieceKind::Register, destination->text});
    for (auto& source : sources) operands.push_back({PieceKind::Register, std::move(source)});
    AppendOperands(line, std::move(operands));
    return line;
  }

  // Used where no length is given. For tex this means 2 sources from ps_2_0 on, 1 in ps_1_4 and
  // none before that.
  size_t SourceCountByOpcode(const OpcodeInfo& info) const {
    if ((info.opcode == kTex || info.opcode == kTexcoord) && IsPixel()) {
      // From 2.0 on texld takes a coordinate and a sampler; in ps_1_4, texcrd and texld name
      // their source coordinate register; before it, tex and texcoord work on their destination
      // alone.
      if (m_Major >= 2) return info.opcode == kTex ? 2 : 0;
      // The major version is 1 here, because higher ones have returned above.
      if (m_Minor >= 4) return 1;
    }
    // sincos takes its two constants as sources in 2.0 and 2.x, not in 3.0.
    if (info.opcode == kSincos && m_Major >= 3) return 1;
    return info.sources;
  }

  std::string OperationName(const OpcodeInfo& info, uint32_t token, size_t offset) const {
    // Bits 16 to 23 select a variant of some opcodes: the kind of texld, or the comparison of if,
    // break and setp.
    const uint32_t controls = (token >> 16) & 0xFF;
    if (info.opcode == kTexcoord && IsPixel() && m_Major == 1 && m_Minor >= 4) return "texcrd";
    if (info.opcode == kTex && IsPixel() && (m_Major >= 2 || m_Minor >= 4)) {
      if (m_Major >= 2 && controls == 1) return "texldp";
      if (m_Major >= 2 && controls == 2) return "texldb";
      return "texld";
    }
    // Opcodes 40 and 41 are both named "if"; the comparison suffix tells them apart, so 0x00010029
    // reads "if_gt".
    if (info.opcode == kIfc || info.opcode == kBreakc || info.opcode == kSetp) {
      if (controls == 0 || controls >= kComparisons.size()) {
        throw Stop{offset, "unknown comparison " + std::to_string(controls) + " in " + std::string(info.name)};
      }
      return std::string(info.name) + std::string(kComparisons[controls]);
    }
    return std::string(info.name);
  }

  Line ReadDeclaration() {
    // The usage token comes before the register, yet its meaning depends on the register's type,
    // so it is kept until the destination is read.
    const uint32_t usage = m_Tokens.Next("the declaration's usage token");
    const Destination destination = ReadDestination();
    std::string name = "dcl";
    if (destination.type == kSampler) {
      // The texture kind sits in bits 27 to 30: 0x90000000 gives 2, hence "dcl_2d". Other values
      // leave the plain "dcl".
      switch ((usage >> 27) & 0xF) {
        case 1:
          name += "_1d";
          break;
        case 2:
          name += "_2d";
          break;
        case 3:
          name += "_cube";
          break;
        case 4:
          name += "_volume";
          break;
        default:
          break;
      }
    } else if (DeclaresUsage(destination.type)) {
      // 0x80010005 has usage 5 and index 1, giving "dcl_texcoord1". Index 0 is left out, and
      // usages 14 and 15, which have no name, print as numbers.
      const uint32_t kind = usage & 0xF;
      const uint32_t index = (usage >> 16) & 0xF;
      name += "_";
      name += kind < kUsageNames.size() ? std::string(kUsageNames[kind]) : "usage" + std::to_string(kind);
      if (index != 0) name += std::to_string(index);
    }
    name += destination.suffix;
    Line line{{PieceKind::Keyword, name}};
    AppendOperands(line, {{PieceKind::Register, destination.text}});
    return line;
  }

  // Vertex shader inputs and outputs, and pixel shader inputs from 3.0 on, are declared with
  // their usage; pixel shaders before 3.0 declare bare t and v registers.
  bool DeclaresUsage(uint32_t type) const {
    if (IsVertex()) return type == kInput || (m_Major >= 3 && type == kTexCrdOutOrOutput);
    return m_Major >= 3 && type == kInput;
  }

  // The values are raw words read with Next, not ReadParameter, which would refuse those with the
  // top bit clear, such as 1.0 (0x3F800000). defb has one value, def and defi have four.
  Line ReadDefinition(const OpcodeInfo& info) {
    const Destination destination = ReadDestination();
    std::vector<Piece> operands{{PieceKind::Register, destination.text}};
    if (info.opcode == kDefb) {
      operands.push_back({PieceKind::Number, m_Tokens.Next("the boolean of defb") != 0 ? "true" : "false"});
    } else {
      for (int i = 0; i < 4; ++i) {
        const uint32_t word = m_Tokens.Next("the constant of " + std::string(info.name));
        if (info.opcode == kDefi) {
          // The cast makes 0xFFFFFFFF print as -1.
          operands.push_back({PieceKind::Number, std::to_string(static_cast<int32_t>(word))});
        } else {
          float value;
          std::memcpy(&value, &word, 4);
          operands.push_back({PieceKind::Number, FormatFloat(value)});
        }
      }
    }
    Line line{{PieceKind::Keyword, std::string(info.name)}};
    AppendOperands(line, std::move(operands));
    return line;
  }

  // Separators are pieces of their own, so commas stay uncoloured in HTML. An instruction without
  // operands gets no trailing space.
  static void AppendOperands(Line& line, std::vector<Piece> operands) {
    for (size_t i = 0; i < operands.size(); ++i) {
      line.push_back({PieceKind::Plain, i == 0 ? " " : ", "});
      line.push_back(std::move(operands[i]));
    }
  }

  uint32_t ReadParameter(std::string_view what) {
    // Remembered so that RegisterName, which sees just the type and number, can report the offset
    // of the token they came from.
    m_ParameterOffset = m_Tokens.Offset();
    const uint32_t token = m_Tokens.Next(what);
    if ((token & kParameterBit) == 0) {
      throw Stop{m_ParameterOffset, "expected " + std::string(what) + ", found the token " + Hex(token)};
    }
    return token;
  }

  // The five-bit type is split: its low three bits are at 28 to 30, its high two at 11 and 12.
  // 0xA0000800 gives 2 | 8 = 10, a sampler.
  static uint32_t TypeOf(uint32_t token) { return ((token >> 28) & 0x7) | ((token >> 8) & 0x18); }
  // Eleven bits reach 2047, so constants beyond that use the register types kConst2 to kConst4.
  static uint32_t NumberOf(uint32_t token) { return token & 0x7FF; }

  std::string RegisterName(uint32_t type, uint32_t number) const {
    const std::string n = std::to_string(number);
    switch (type) {
      case kTemp:
        return "r" + n;
      case kInput:
        return "v" + n;
      case kConst:
        return "c" + n;
      case kAddrOrTexture:
        return (IsPixel() ? "t" : "a") + n;
      case kRastOut:
        // Numbers above 2 leave the switch and reach the throw at the end.
        if (number <= 2) return std::array<const char*, 3>{"oPos", "oFog", "oPts"}[number];
        break;
      case kAttrOut:
        return "oD" + n;
      case kTexCrdOutOrOutput:
        return (IsVertex() && m_Major >= 3 ? "o" : "oT") + n;
      case kConstInt:
        return "i" + n;
      case kColorOut:
        return "oC" + n;
      case kDepthOut:
        return "oDepth";
      case kSampler:
        return "s" + n;
      case kConst2:
        return "c" + std::to_string(number + 2048);
      case kConst3:
        // Each constant type continues 2048 registers after the one before: number 5 of this type
        // is c4101.
        return "c" + std::to_string(number + 4096);
      case kConst4:
        return "c" + std::to_string(number + 6144);
      case kConstBool:
        return "b" + n;
      case kLoop:
        return "aL";
      case kTempFloat16:
        return "half" + n;
      case kMisc:
        if (number <= 1) return number == 0 ? "vPos" : "vFace";
        break;
      case kLabel:
        return "l" + n;
      case kPredicate:
        return "p" + n;
      default:
        // TypeOf can yield up to 31, so types 20 to 31 end here.
        throw Stop{m_ParameterOffset, "unknown register type " + std::to_string(type)};
    }
    throw Stop{m_ParameterOffset, "unknown register " + std::to_string(number) + " of type " + std::to_string(type)};
  }

  // The "[a0.x]" or "[aL]" of a relatively addressed register.
  std::string RelativeAddress(bool hasToken) {
    // No token follows in this case, so reading one would swallow the next operand.
    if (!hasToken) return "[a0.x]";
    const uint32_t token = ReadParameter("a relative address token");
    const uint32_t type = TypeOf(token);
    std::string text = "[" + RegisterName(type, NumberOf(token));
    // The component is the first one of the token's swizzle; aL has none to pick.
    if (type != kLoop) text += std::string(".") + kComponents[(token >> 16) & 3];
    return text + "]";
  }

  Destination ReadDestination() {
    const uint32_t token = ReadParameter("a destination parameter");
    Destination destination{TypeOf(token), RegisterName(TypeOf(token), NumberOf(token)), {}};
    // The extra token must be consumed here, or it would be taken for the first source.
    if ((token & kRelativeBit) && IsVertex() && DestinationHasAddressToken()) {
      destination.text += RelativeAddress(true);
    }
    const uint32_t mask = (token >> 16) & 0xF;
    // A full write mask is left out, as is an empty one. Bit 0 stands for x, so mask 3 gives
    // ".xy".
    if (mask != 0xF && mask != 0) {
      destination.text += '.';
      for (int i = 0; i < 4; ++i) {
        if (mask & (1u << i)) destination.text += kComponents[i];
      }
    }
    if (IsPixel() && m_Major < 2) destination.suffix += ShiftSuffix((token >> 24) & 0xF);
    // The modifiers are separate bits and can combine: 3 gives "_sat_pp".
    const uint32_t modifiers = (token >> 20) & 0xF;
    if (modifiers & 1) destination.suffix += "_sat";
    if (modifiers & 2) destination.suffix += "_pp";
    if (modifiers & 4) destination.suffix += "_centroid";
    return destination;
  }

  // The result shift of pixel shaders 1.x: a signed 4-bit power of two.
  static std::string ShiftSuffix(uint32_t shift) {
    switch (shift) {
      case 1:
        return "_x2";
      case 2:
        return "_x4";
      case 3:
        return "_x8";
      // 13 is -3 in four signed bits, a division by 8.
      case 13:
        return "_d8";
      case 14:
        return "_d4";
      case 15:
        return "_d2";
      default:
        return "";
    }
  }

  std::string ReadSource() {
    const uint32_t token = ReadParameter("a source parameter");
    // Copied because reading a relative address token below moves m_ParameterOffset on, and an
    // unknown modifier should be reported at the source itself.
    const size_t offset = m_ParameterOffset;
    std::string reg = RegisterName(TypeOf(token), NumberOf(token));
    // Pixel shaders before 3.0 have no relative addressing here, so the bit is ignored for them.
    if ((token & kRelativeBit) && (IsVertex() || SourceHasAddressToken())) {
      reg += RelativeAddress(SourceHasAddressToken());
    }
    const std::string swizzle = Swizzle((token >> 16) & 0xFF);
    // Bits 24 to 27 hold one modifier, not a set of flags. Its text goes between register and
    // swizzle: modifier 5 on r1 with swizzle x reads "-r1_bx2.x".
    switch ((token >> 24) & 0xF) {
      case 0:
        return reg + swizzle;
      case 1:
        return "-" + reg + swizzle;
      case 2:
        return reg + "_bias" + swizzle;
      case 3:
        return "-" + reg + "_bias" + swizzle;
      case 4:
        return reg + "_bx2" + swizzle;
      case 5:
        return "-" + reg + "_bx2" + swizzle;
      case 6:
        return "1-" + reg + swizzle;
      case 7:
        return reg + "_x2" + swizzle;
      case 8:
        return "-" + reg + "_x2" + swizzle;
      case 9:
        return reg + "_dz" + swizzle;
      case 10:
        return reg + "_dw" + swizzle;
      case 11:
        return reg + "_abs" + swizzle;
      case 12:
        return "-" + reg + "_abs" + swizzle;
      case 13:
        return "!" + reg + swizzle;
      default:
        throw Stop{offset, "unknown source modifier " + std::to_string((token >> 24) & 0xF)};
    }
  }

  // ".xyzw" is left out; a swizzle whose last components repeat is written short (".xyz" is
  // x, y, z, z and ".x" replicates x), as assemblers read it.
  static std::string Swizzle(uint32_t bits) {
    // 0xE4 is the identity: two bits per component from the lowest up, 0, 1, 2, 3. By the same
    // coding 0xA4 is x, y, z, z and comes out as ".xyz".
    if (bits == 0xE4) return "";
    std::string text = ".";
    for (int i = 0; i < 4; ++i) text += kComponents[(bits >> (2 * i)) & 3];
    while (text.size() > 2 && text[text.size() - 1] == text[text.size() - 2]) text.pop_back();
    return text;
  }

  // Runs after all reading is done, so the error line goes through the same path as the others.
  std::string Render(ShaderListingStyle style) const {
    std::string text;
    if (style == ShaderListingStyle::Html) text += "<pre>\n";
    for (const auto& line : m_Lines) {
      for (const auto& piece : line) {
        text += style == ShaderListingStyle::Html ? Html(piece) : piece.text;
      }
      text += '\n';
    }
    if (style == ShaderListingStyle::Html) text += "</pre>\n";
    return text;
  }

  // Escapes one character at a time, so the "&" of an entity just written is not escaped again.
  // This matters for text taken from the program, such as constant names.
  static std::string Html(const Piece& piece) {
    std::string escaped;
    for (const char c : piece.text) {
      switch (c) {
        case '&':
          escaped += "&amp;";
          break;
        case '<':
          escaped += "&lt;";
          break;
        case '>':
          escaped += "&gt;";
          break;
        default:
          escaped += c;
      }
    }
    // Each kind below either returns or sets a colour, so the pointer is not null when used; a new
    // PieceKind needs a case here.
    const char* colour = nullptr;
    switch (piece.kind) {
      case PieceKind::Plain:
        return escaped;
      case PieceKind::Keyword:
        colour = "#0000ff";
        break;
      case PieceKind::Register:
        colour = "#800000";
        break;
      case PieceKind::Number:
        colour = "#008080";
        break;
      case PieceKind::Comment:
        colour = "#008000";
        break;
      case PieceKind::Error:
        colour = "#ff0000";
        break;
    }
    return std::string("<span style=\"color:") + colour + "\">" + escaped + "</span>";
  }

  TokenStream m_Tokens;
  std::vector<Line> m_Lines;
  // Shader kind and version steer nearly all decoding below the version token, and hold
  // placeholder values until ReadVersion fills them.
  bool m_Pixel = false;
  uint32_t m_Major = 0;
  uint32_t m_Minor = 0;
  std::optional<ShaderVersion> m_Version;
  uint32_t m_InstructionCount = 0;
  // Byte offset of the operand token read last, overwritten by each ReadParameter call.
  size_t m_ParameterOffset = 0;
};

}  // namespace

// A new Disassembly for each call means that no state carries over from one program to the next.
ShaderListing ShaderDisassembler::Disassemble(std::span<const uint8_t> program, ShaderListingStyle style) {
  return Disassembly(program).Run(style);
}

}  // namespace Myrel::ContentManagement::gfx

/*
 * Exercises ShaderDisassembler::Disassemble on small Direct3D 9 programs that the tests assemble
 * themselves. Constexpr helpers build 32-bit tokens from their fields, Program joins groups of
 * them, and Bytes turns the result into the byte buffer the disassembler takes. One shared table
 * of valid programs and their listings serves three tests: the plain text, the HTML text with its
 * markup removed, and the same programs cut at each shorter length. The other tests cover version
 * and instruction counts, zero length fields, constant tables and malformed input, where the
 * wording and byte offset of the error line are part of the expected text.
 */
#include "myrel/graphics/gfx/ShaderDisassembler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace Myrel::ContentManagement::gfx {
namespace {

// Hand assembly of Direct3D 9 tokens, written from the token format: an instruction token holds
// the opcode in bits 0-15, controls in 16-23, the length in 24-27 (2.0 and later), the
// predicate flag in bit 28 and the co-issue flag in bit 30; a parameter token has bit 31 set,
// the register number in bits 0-10 and the register type split over bits 28-30 and 11-12.
using Tokens = std::vector<uint32_t>;

// The high half separates the two kinds of program, 0xFFFE for vertex and 0xFFFF for pixel. The
// minor number must fit in eight bits, since nothing masks it: VS(2, 1) is 0xFFFE0201 and is
// listed as vs_2_x, while a minor of 0xFF gives the software profile, as in vs_2_sw.
constexpr uint32_t VS(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
constexpr uint32_t PS(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }
constexpr uint32_t kEnd = 0x0000FFFF;
// A complete token that goes into a program as it stands, without Op and without operands. It
// separates the two halves of a ps_1_4 program, is listed as "phase" and counts as an instruction,
// unlike kEnd.
constexpr uint32_t kPhase = 0x0000FFFD;

// clang-format off
enum Reg : uint32_t {
  // Some numbers stand for two registers, and the program's version decides which is meant. Type 3
  // is a0 in a vertex shader and t0 in a pixel shader; type 6 is oT0 up to vs_2_x and o0 in
  // vs_3_0. Const2 continues the constant registers where the 11-bit number field ends, so its
  // register 5 is listed as c2053, which is 2048 + 5.
  R = 0, V = 1, C = 2, A = 3, T = 3, RastOut = 4, AttrOut = 5, TexCrdOut = 6, Output = 6, I = 7,
  ColorOut = 8, DepthOut = 9, S = 10, Const2 = 11, B = 14, AL = 15, Misc = 17, L = 18, P = 19,
};

// The values are the token format's own opcode numbers, so they must not be renumbered. 75 is left
// out because the disassembler has to report it as unknown, which the malformed programs below
// check. The mnemonic can depend on the version as well as the opcode: Tex is listed as tex in
// ps_1_1 and texld from ps_1_4 on, Texcoord as texcoord or texcrd.
enum Opcode : uint32_t {
  Nop = 0, Mov = 1, Add = 2, Sub = 3, Mad = 4, Mul = 5, Rcp = 6, Rsq = 7, Dp3 = 8, Dp4 = 9,
  Min = 10, Max = 11, Slt = 12, Sge = 13, Exp = 14, Log = 15, Lit = 16, DstOp = 17, Lrp = 18,
  Frc = 19, M4x4 = 20, M4x3 = 21, M3x4 = 22, M3x3 = 23, M3x2 = 24, Call = 25, Callnz = 26,
  Loop = 27, Ret = 28, Endloop = 29, Label = 30, Dcl = 31, Pow = 32, Crs = 33, Sgn = 34,
  Abs = 35, Nrm = 36, Sincos = 37, Rep = 38, Endrep = 39, If = 40, Ifc = 41, Else = 42,
  Endif = 43, Break = 44, Breakc = 45, Mova = 46, Defb = 47, Defi = 48, Texcoord = 64,
  Texkill = 65, Tex = 66, Texbem = 67, Texbeml = 68, Texreg2ar = 69, Texreg2gb = 70,
  Texm3x2pad = 71, Texm3x2tex = 72, Texm3x3pad = 73, Texm3x3tex = 74, Texm3x3spec = 76,
  Texm3x3vspec = 77, Expp = 78, Logp = 79, Cnd = 80, Def = 81, Texreg2rgb = 82,
  Texdp3tex = 83, Texm3x2depth = 84, Texdp3 = 85, Texm3x3 = 86, Texdepth = 87, Cmp = 88,
  Bem = 89, Dp2add = 90, Dsx = 91, Dsy = 92, Texldd = 93, Setp = 94, Texldl = 95, Breakp = 96,
};

// Src places these in bits 24-27. Most become a suffix, such as _bx2 or _dz, but Comp is written
// before the register as "1-", the Neg forms add a minus sign, and Not writes "!" before a
// predicate. Not is the highest valid value, so 14 serves as the unknown modifier in the malformed
// programs.
enum SourceModifier : uint32_t {
  Neg = 1, BiasMod = 2, BiasNeg = 3, Bx2 = 4, Bx2Neg = 5, Comp = 6, X2 = 7, X2Neg = 8,
  Dz = 9, Dw = 10, AbsMod = 11, AbsNeg = 12, Not = 13,
};
// clang-format on

// Comparisons of ifc, breakc and setp, and the texld controls.
constexpr uint32_t kGt = 1, kEq = 2, kGe = 3, kLt = 4, kNe = 5, kLe = 6;
// Control values for Tex from version 2.0 on, passed as the third argument of Op: 1 turns texld
// into texldp and 2 turns it into texldb.
constexpr uint32_t kProject = 1, kBias = 2;
// Result modifiers.
constexpr uint32_t kSat = 1, kPp = 2, kCentroid = 4;

// Packs two bits per component with x lowest, so the identity swizzle is 0 | 1 << 2 | 2 << 4 | 3
// << 6 = 0xE4. The expected listings leave the identity out and drop repeats of the last letter:
// Swz(0, 1, 2, 2) reads .xyz, Swz(0, 0, 1, 1) reads .xxy and Swz(3, 2, 1, 0) stays .wzyx.
constexpr uint32_t Swz(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { return x | y << 2 | z << 4 | w << 6; }
constexpr uint32_t kXYZW = Swz(0, 1, 2, 3);
// One component repeated four times gives 0x00, 0x55, 0xAA and 0xFF. The same dropping of repeats
// shortens these to a single letter in a listing.
constexpr uint32_t kX = Swz(0, 0, 0, 0), kY = Swz(1, 1, 1, 1), kZ = Swz(2, 2, 2, 2), kW = Swz(3, 3, 3, 3);

// Splits the five-bit register type: its low three bits go to 28-30 and its high two to 11-12. For
// s1 the type is 10, binary 01010, so the low part 2 adds 0x20000000, the high part 1 adds 0x800,
// and the token is 0xA0000801. The number must stay below 2048, or it would run into the type bits
// above it.
constexpr uint32_t Param(uint32_t type, uint32_t number) {
  return 0x80000000u | (type & 7) << 28 | ((type >> 3) & 3) << 11 | number;
}
// The mask has one bit per component, x = 1 to w = 8, and the full mask 0xF is listed without a
// suffix. The shift is a four-bit two's complement exponent of two: 1 and 2 give _x2 and _x4,
// while 15 (-1) and 14 (-2) give _d2 and _d4. With the defaults, Dst(T, 0) is 0xB00F0000.
constexpr uint32_t Dst(uint32_t type, uint32_t number, uint32_t mask = 0xF, uint32_t modifiers = 0,
                       uint32_t shift = 0) {
  return Param(type, number) | mask << 16 | modifiers << 20 | shift << 24;
}
// Uses bits 16-23 for the swizzle, where Dst keeps its mask and result modifiers, so the two
// helpers are not interchangeable even though both start from Param. Src(C, 1) is 0xA0E40001.
constexpr uint32_t Src(uint32_t type, uint32_t number, uint32_t swizzle = kXYZW, uint32_t modifier = 0) {
  return Param(type, number) | swizzle << 16 | modifier << 24;
}
// Sets bit 13, which marks relative addressing on a source or a destination. In vs_1_1 the index
// is implied, so Rel(Src(C, 5)) alone reads c5[a0.x]. From version 2.0 on the address register
// must follow as a token of its own, and that token counts in the instruction's length.
constexpr uint32_t Rel(uint32_t token) { return token | 0x2000; }
// An instruction token; `length` counts the tokens after it (versions 2.0 and later).
constexpr uint32_t Op(uint32_t opcode, uint32_t length = 0, uint32_t controls = 0) {
  // Nothing is masked, so a length above 15 or controls above 255 would spill into neighbouring
  // fields. Op(Tex, 3) is 0x03000042: opcode 66 followed by a destination and two sources.
  return opcode | controls << 16 | length << 24;
}
// The predicate itself is a further source token directly after the destination, and the length
// has to include it: a predicated mov has length 3 instead of 2. In the listing it moves to the
// front, as in "(p0.x) mov r0, c1".
constexpr uint32_t Predicated(uint32_t op) { return op | 0x10000000; }
// Pairs the instruction with the one before it in ps_1_x programs; the listing shows this as a "+"
// before the mnemonic.
constexpr uint32_t CoIssue(uint32_t op) { return op | 0x40000000; }
// The first token after Dcl, ahead of the register being declared. The index is appended to the
// name only when it is not 0, so Usage(kTexcoord, 1) = 0x80010005 gives dcl_texcoord1 and
// Usage(kTexcoord) gives dcl_texcoord. Usage(0) means position for a vertex shader input, but
// ps_2_x inputs and the vPos and vFace registers are listed with a bare dcl.
constexpr uint32_t Usage(uint32_t usage, uint32_t index = 0) { return 0x80000000u | usage | index << 16; }
// Takes the place of Usage when the declared register is a sampler. The type starts at bit 27, so
// k2d gives 0x90000000 and kCube gives 0x98000000.
constexpr uint32_t SamplerType(uint32_t type) { return 0x80000000u | type << 27; }
// The count covers the tokens after this one and not the token itself. A listing states it in
// bytes, so Comment(3) appears as 12 bytes.
constexpr uint32_t Comment(uint32_t tokens) { return 0xFFFE | tokens << 16; }
constexpr uint32_t kPosition = 0, kNormal = 3, kPsize = 4, kTexcoord = 5, kColor = 10, kFog = 11;
constexpr uint32_t k2d = 2, kCube = 3, kVolume = 4;

// Def stores its four constants as raw float bits: 1.0f is 0x3F800000 and -1.0f is 0xBF800000. Bit
// 31 is therefore the sign here and does not mark a parameter token, which is why these words have
// to be read by their position after the opcode.
uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// A program written as one group of tokens per instruction.
Tokens Program(std::initializer_list<Tokens> instructions) {
  // The grouping exists only in the source text. The joined stream keeps no trace of it, so a
  // wrong length or a missing operand in one group shifts how the following groups are read.
  Tokens tokens;
  for (const auto& instruction : instructions) tokens.insert(tokens.end(), instruction.begin(), instruction.end());
  return tokens;
}

std::vector<uint8_t> Bytes(const Tokens& tokens) {
  // Each token becomes exactly four bytes, so the token at index i starts at byte 4 * i. The
  // offsets in the expected error lines are worked out this way.
  std::vector<uint8_t> bytes(tokens.size() * 4);
  // Copies the words in the host's byte order, which matches the little-endian stream when the
  // tests run on a little-endian host.
  std::memcpy(bytes.data(), tokens.data(), bytes.size());
  return bytes;
}

// Keeps only the text. Tests that also look at Complete, Version or InstructionCount call
// Disassemble directly.
std::string Plain(const Tokens& tokens) { return ShaderDisassembler::Disassemble(Bytes(tokens)).Text; }

// A valid program with its exact plain listing, including the four-space indents and the final
// line break. The name only labels failures.
struct ListingCase {
  const char* name;
  Tokens tokens;
  const char* expected;
};

// Each entry has to stay valid for three tests. Its tokens must end with kEnd and have nothing
// after it, because the truncation test expects every shorter byte length to be incomplete. Its
// expected text must be the whole plain listing, because the HTML test compares against the same
// string.
const std::vector<ListingCase>& ListingCases() {
  // Built on the first call and then shared, so the returned reference stays valid while the tests
  // run. When adding a case for version 2.0 or later, count the tokens after the opcode, including
  // predicate and address tokens, or leave the length 0 to have the operands read by opcode.
  static const std::vector<ListingCase> cases = {
      {"vs_1_1: declarations, matrices, masks, swizzles and the implicit a0.x",
       Program({
           {VS(1, 1)},
           {Op(Dcl), Usage(kPosition), Dst(V, 0)},
           {Op(Dcl), Usage(kNormal), Dst(V, 3)},
           {Op(Dcl), Usage(kTexcoord, 1), Dst(V, 7)},
           {Op(M4x4), Dst(RastOut, 0), Src(V, 0), Src(C, 0)},
           {Op(M3x3), Dst(R, 1, 0x7), Src(V, 3), Src(C, 4)},
           {Op(Dp3), Dst(R, 0, 0x1), Src(V, 3), Src(C, 5, kXYZW, Neg)},
           {Op(Mul), Dst(R, 1, 0x7), Src(R, 0, kX), Src(C, 1, Swz(0, 1, 2, 2))},
           {Op(Mov), Dst(A, 0, 0x1), Src(V, 1, kX)},
           {Op(Mov), Dst(R, 2), Rel(Src(C, 5))},
           {Op(Mad), Dst(AttrOut, 0), Src(R, 2, Swz(3, 2, 1, 0)), Src(C, 2, Swz(0, 0, 1, 1)), Src(C, 3, kW)},
           {Op(Mov), Dst(TexCrdOut, 0, 0x3), Src(V, 7)},
           {Op(Expp), Dst(R, 3), Src(R, 0, kW)},
           {Op(Lit), Dst(R, 4), Src(R, 3)},
           {Op(DstOp), Dst(R, 5), Src(R, 4), Src(R, 3)},
           {Op(Slt), Dst(R, 6), Src(R, 5), Src(C, 6)},
           {Op(Max), Dst(RastOut, 1), Src(R, 6, kZ), Src(C, 7, kY)},
           {Op(Mov), Dst(RastOut, 2), Src(C, 8, kX)},
           {kEnd},
       }),
       "    vs_1_1\n"
       "    dcl_position v0\n"
       "    dcl_normal v3\n"
       "    dcl_texcoord1 v7\n"
       "    m4x4 oPos, v0, c0\n"
       "    m3x3 r1.xyz, v3, c4\n"
       "    dp3 r0.x, v3, -c5\n"
       "    mul r1.xyz, r0.x, c1.xyz\n"
       "    mov a0.x, v1.x\n"
       "    mov r2, c5[a0.x]\n"
       "    mad oD0, r2.wzyx, c2.xxy, c3.w\n"
       "    mov oT0.xy, v7\n"
       "    expp r3, r0.w\n"
       "    lit r4, r3\n"
       "    dst r5, r4, r3\n"
       "    slt r6, r5, c6\n"
       "    max oFog, r6.z, c7.y\n"
       "    mov oPts, c8.x\n"},

      {"vs_2_0: constants, loops, branches, subroutines and relative addressing",
       Program({
           {VS(2, 0)},
           {Op(Def, 5), Dst(C, 10), F(1.0f), F(0.5f), F(0.0f), F(-1.0f)},
           {Op(Defi, 5), Dst(I, 0), 4, 0, 1, static_cast<uint32_t>(-2)},
           {Op(Defb, 2), Dst(B, 0), 1},
           {Op(Defb, 2), Dst(B, 1), 0},
           {Op(Dcl, 2), Usage(kPosition), Dst(V, 0)},
           {Op(Dcl, 2), Usage(kTexcoord), Dst(V, 1)},
           {Op(Dcl, 2), Usage(kColor, 1), Dst(V, 2)},
           {Op(M4x4, 3), Dst(RastOut, 0), Src(V, 0), Src(C, 0)},
           {Op(Mov, 2), Dst(TexCrdOut, 0, 0x3), Src(V, 1)},
           {Op(Rep, 1), Src(I, 0)},
           {Op(Add, 3), Dst(R, 0), Src(R, 0), Src(C, 10, kX)},
           {Op(Endrep)},
           {Op(Loop, 2), Src(AL, 0), Src(I, 1)},
           {Op(Mova, 2), Dst(A, 0, 0x1), Src(V, 2, kX)},
           {Op(Mov, 3), Dst(R, 1), Rel(Src(C, 20)), Src(A, 0, kX)},
           {Op(Add, 4), Dst(R, 2), Src(R, 2), Rel(Src(C, 30)), Src(AL, 0)},
           {Op(Breakc, 2, kGe), Src(R, 2, kX), Src(C, 10, kY)},
           {Op(Endloop)},
           {Op(If, 1), Src(B, 0)},
           {Op(Sincos, 4), Dst(R, 3, 0x3), Src(R, 0, kX), Src(C, 11), Src(C, 12)},
           {Op(Else)},
           {Op(Crs, 3), Dst(R, 3, 0x7), Src(R, 1), Src(R, 2)},
           {Op(Endif)},
           {Op(Ifc, 2, kLt), Src(R, 0, kX), Src(C, 10, kY)},
           {Op(Nrm, 2), Dst(R, 4, 0x7), Src(R, 1)},
           {Op(Break)},
           {Op(Endif)},
           {Op(Pow, 3), Dst(R, 5, 0x1), Src(R, 0, kX), Src(C, 10, kY)},
           {Op(Abs, 2), Dst(R, 6), Src(R, 5, kXYZW, Neg)},
           {Op(Sgn, 4), Dst(R, 7), Src(R, 6), Src(R, 8), Src(R, 9)},
           {Op(Lrp, 4), Dst(R, 7), Src(R, 6), Src(R, 8), Src(R, 9)},
           {Op(Call, 1), Src(L, 1)},
           {Op(Callnz, 2), Src(L, 2), Src(B, 1)},
           {Op(Mov, 2), Dst(AttrOut, 0), Src(R, 7)},
           {Op(Ret)},
           {Op(Label, 1), Src(L, 1)},
           {Op(Ret)},
           {kEnd},
       }),
       "    vs_2_0\n"
       "    def c10, 1, 0.5, 0, -1\n"
       "    defi i0, 4, 0, 1, -2\n"
       "    defb b0, true\n"
       "    defb b1, false\n"
       "    dcl_position v0\n"
       "    dcl_texcoord v1\n"
       "    dcl_color1 v2\n"
       "    m4x4 oPos, v0, c0\n"
       "    mov oT0.xy, v1\n"
       "    rep i0\n"
       "    add r0, r0, c10.x\n"
       "    endrep\n"
       "    loop aL, i1\n"
       "    mova a0.x, v2.x\n"
       "    mov r1, c20[a0.x]\n"
       "    add r2, r2, c30[aL]\n"
       "    break_ge r2.x, c10.y\n"
       "    endloop\n"
       "    if b0\n"
       "    sincos r3.xy, r0.x, c11, c12\n"
       "    else\n"
       "    crs r3.xyz, r1, r2\n"
       "    endif\n"
       "    if_lt r0.x, c10.y\n"
       "    nrm r4.xyz, r1\n"
       "    break\n"
       "    endif\n"
       "    pow r5.x, r0.x, c10.y\n"
       "    abs r6, -r5\n"
       "    sgn r7, r6, r8, r9\n"
       "    lrp r7, r6, r8, r9\n"
       "    call l1\n"
       "    callnz l2, b1\n"
       "    mov oD0, r7\n"
       "    ret\n"
       "    label l1\n"
       "    ret\n"},

      {"vs_2_x: predication, setp and breakp; comment blocks",
       Program({
           {VS(2, 1)},
           {Comment(3), 0x42415443 /* CTAB */, 7, 9},
           {Comment(1), 0x00000001},
           {Op(Dcl, 2), Usage(kPosition), Dst(V, 0)},
           {Op(Setp, 3, kGt), Dst(P, 0, 0x1), Src(V, 0, kX), Src(C, 0, kX)},
           {Predicated(Op(Mov, 3)), Dst(R, 0), Src(P, 0, kX), Src(C, 1)},
           {Predicated(Op(Add, 4)), Dst(R, 0, 0x3), Src(P, 0, kX, Not), Src(R, 0), Src(C, 2)},
           {Op(Rep, 1), Src(I, 0)},
           {Op(Breakp, 1), Src(P, 0, kX, Not)},
           {Op(Endrep)},
           {Op(Mov, 2), Dst(RastOut, 0), Src(R, 0)},
           {kEnd},
       }),
       "    vs_2_x\n"
       "// comment block CTAB, 12 bytes\n"
       "// comment block, 4 bytes\n"
       "    dcl_position v0\n"
       "    setp_gt p0.x, v0.x, c0.x\n"
       "    (p0.x) mov r0, c1\n"
       "    (!p0.x) add r0.xy, r0, c2\n"
       "    rep i0\n"
       "    breakp !p0.x\n"
       "    endrep\n"
       "    mov oPos, r0\n"},

      {"vs_3_0: output declarations, vertex texture fetch, relative output",
       Program({
           {VS(3, 0)},
           {Op(Dcl, 2), Usage(kPosition), Dst(V, 0)},
           {Op(Dcl, 2), Usage(kPosition), Dst(Output, 0)},
           {Op(Dcl, 2), Usage(kTexcoord, 2), Dst(Output, 1, 0x3)},
           {Op(Dcl, 2), Usage(kPsize), Dst(Output, 2, 0x1)},
           {Op(Dcl, 2), Usage(kFog), Dst(Output, 3, 0x1)},
           {Op(Dcl, 2), SamplerType(k2d), Dst(S, 0)},
           {Op(Texldl, 3), Dst(R, 0), Src(V, 0), Src(S, 0)},
           {Op(Mov, 2), Dst(Output, 0), Src(R, 0)},
           {Op(Loop, 2), Src(AL, 0), Src(I, 0)},
           {Op(Mov, 3), Rel(Dst(Output, 1)), Src(AL, 0), Src(Const2, 5, kXYZW, AbsNeg)},
           {Op(Endloop)},
           {kEnd},
       }),
       "    vs_3_0\n"
       "    dcl_position v0\n"
       "    dcl_position o0\n"
       "    dcl_texcoord2 o1.xy\n"
       "    dcl_psize o2.x\n"
       "    dcl_fog o3.x\n"
       "    dcl_2d s0\n"
       "    texldl r0, v0, s0\n"
       "    mov o0, r0\n"
       "    loop aL, i0\n"
       "    mov o1[aL], -c2053_abs\n"
       "    endloop\n"},

      {"ps_1_1: tex, texcoord, texture address instructions, shifts, co-issue and modifiers",
       Program({
           {PS(1, 1)},
           {Op(Def), Dst(C, 0), F(0.25f), F(1.5f), F(-3.0f), F(1e10f)},
           {Op(Tex), Dst(T, 0)},
           {Op(Texcoord), Dst(T, 1)},
           {Op(Texbem), Dst(T, 2), Src(T, 1)},
           {Op(Texm3x2pad), Dst(T, 3), Src(T, 0, kXYZW, Bx2)},
           {Op(Texm3x2tex), Dst(T, 4), Src(T, 0, kXYZW, Bx2)},
           {Op(Texkill), Dst(T, 1)},
           {Op(Mul), Dst(R, 0, 0xF, 0, 1), Src(T, 0), Src(V, 0)},
           {Op(Mad), Dst(R, 0, 0x7, kSat, 15), Src(T, 0, kXYZW, Bx2), Src(T, 2, kXYZW, BiasMod), Src(C, 0, kXYZW, Neg)},
           {CoIssue(Op(Mov)), Dst(R, 0, 0x8), Src(T, 1, kW, Comp)},
           {Op(Cnd), Dst(R, 0), Src(R, 0, kW), Src(T, 0), Src(T, 4)},
           {Op(Dp3), Dst(R, 1, 0xF, kSat), Src(T, 0, kXYZW, Bx2), Src(V, 1, kXYZW, Bx2Neg)},
           {Op(Sub), Dst(R, 1, 0xF, 0, 2), Src(R, 1, kXYZW, BiasNeg), Src(C, 0, kZ)},
           {kEnd},
       }),
       "    ps_1_1\n"
       "    def c0, 0.25, 1.5, -3, 1e+10\n"
       "    tex t0\n"
       "    texcoord t1\n"
       "    texbem t2, t1\n"
       "    texm3x2pad t3, t0_bx2\n"
       "    texm3x2tex t4, t0_bx2\n"
       "    texkill t1\n"
       "    mul_x2 r0, t0, v0\n"
       "    mad_d2_sat r0.xyz, t0_bx2, t2_bias, -c0\n"
       "    +mov r0.w, 1-t1.w\n"
       "    cnd r0, r0.w, t0, t4\n"
       "    dp3_sat r1, t0_bx2, -v1_bx2\n"
       "    sub_x4 r1, -r1_bias, c0.z\n"},

      {"ps_1_3: the 3x3 texture matrix family and depth",
       Program({
           {PS(1, 3)},
           {Op(Tex), Dst(T, 0)},
           {Op(Texm3x3pad), Dst(T, 1), Src(T, 0)},
           {Op(Texm3x3pad), Dst(T, 2), Src(T, 0)},
           {Op(Texm3x3spec), Dst(T, 3), Src(T, 0), Src(C, 0)},
           {Op(Texm3x3vspec), Dst(T, 3), Src(T, 0)},
           {Op(Texm3x3tex), Dst(T, 3), Src(T, 0)},
           {Op(Texbeml), Dst(T, 1), Src(T, 0)},
           {Op(Texreg2ar), Dst(T, 1), Src(T, 0)},
           {Op(Texreg2gb), Dst(T, 2), Src(T, 0)},
           {Op(Texreg2rgb), Dst(T, 3), Src(T, 0)},
           {Op(Texdp3tex), Dst(T, 1), Src(T, 0)},
           {Op(Texdp3), Dst(T, 2), Src(T, 0)},
           {Op(Texm3x3), Dst(T, 3), Src(T, 0)},
           {Op(Texm3x2depth), Dst(T, 2), Src(T, 0)},
           {Op(Nop)},
           {kEnd},
       }),
       "    ps_1_3\n"
       "    tex t0\n"
       "    texm3x3pad t1, t0\n"
       "    texm3x3pad t2, t0\n"
       "    texm3x3spec t3, t0, c0\n"
       "    texm3x3vspec t3, t0\n"
       "    texm3x3tex t3, t0\n"
       "    texbeml t1, t0\n"
       "    texreg2ar t1, t0\n"
       "    texreg2gb t2, t0\n"
       "    texreg2rgb t3, t0\n"
       "    texdp3tex t1, t0\n"
       "    texdp3 t2, t0\n"
       "    texm3x3 t3, t0\n"
       "    texm3x2depth t2, t0\n"
       "    nop\n"},

      {"ps_1_4: texcrd, texld with projection modifiers, phase, bem and texdepth",
       Program({
           {PS(1, 4)},
           {Op(Texcoord), Dst(R, 0, 0x7), Src(T, 0)},
           {Op(Tex), Dst(R, 1), Src(T, 1, kXYZW, Dz)},
           {Op(Tex), Dst(R, 2), Src(T, 2, Swz(0, 1, 3, 3), Dw)},
           {Op(Bem), Dst(R, 3, 0x3), Src(R, 1), Src(R, 2)},
           {kPhase},
           {Op(Tex), Dst(R, 4), Src(R, 3)},
           {Op(Texdepth), Dst(R, 5)},
           {Op(Mul), Dst(R, 0, 0xF, 0, 14), Src(R, 4, kXYZW, X2), Src(C, 0, kXYZW, X2Neg)},
           {Op(Cmp), Dst(R, 0), Src(R, 0), Src(R, 1), Src(R, 2)},
           {Op(Lrp), Dst(R, 0), Src(C, 1), Src(R, 0), Src(R, 4)},
           {kEnd},
       }),
       "    ps_1_4\n"
       "    texcrd r0.xyz, t0\n"
       "    texld r1, t1_dz\n"
       "    texld r2, t2_dw.xyw\n"
       "    bem r3.xy, r1, r2\n"
       "    phase\n"
       "    texld r4, r3\n"
       "    texdepth r5\n"
       "    mul_d4 r0, r4_x2, -c0_x2\n"
       "    cmp r0, r0, r1, r2\n"
       "    lrp r0, c1, r0, r4\n"},

      {"ps_2_0: bare declarations, sampler types, texld variants, partial precision",
       Program({
           {PS(2, 0)},
           {Op(Def, 5), Dst(C, 0), F(0.0f), F(1.0f), F(2.0f), F(0.125f)},
           {Op(Dcl, 2), Usage(0), Dst(T, 0, 0x3)},
           {Op(Dcl, 2), Usage(0), Dst(V, 0)},
           {Op(Dcl, 2), Usage(0), Dst(T, 1, 0xF, kCentroid)},
           {Op(Dcl, 2), SamplerType(k2d), Dst(S, 0)},
           {Op(Dcl, 2), SamplerType(kCube), Dst(S, 1)},
           {Op(Dcl, 2), SamplerType(kVolume), Dst(S, 2)},
           {Op(Tex, 3), Dst(R, 0), Src(T, 0), Src(S, 0)},
           {Op(Tex, 3, kProject), Dst(R, 1), Src(T, 1), Src(S, 1)},
           {Op(Tex, 3, kBias), Dst(R, 2), Src(T, 1), Src(S, 2)},
           {Op(Texkill, 1), Dst(R, 0)},
           {Op(Mul, 3), Dst(R, 0, 0xF, kPp), Src(R, 0), Src(V, 0)},
           {Op(Dp2add, 4), Dst(R, 3, 0x1), Src(R, 1), Src(R, 2), Src(C, 0, kX)},
           {Op(Rsq, 2), Dst(R, 3, 0x8, kSat | kPp), Src(R, 3, kX)},
           {Op(Cmp, 4), Dst(R, 0), Src(R, 1, kXYZW, Neg), Src(C, 0, kX), Src(R, 0)},
           {Op(Mov, 2), Dst(ColorOut, 0), Src(R, 0)},
           {Op(Mov, 2), Dst(DepthOut, 0), Src(R, 3, kW)},
           {kEnd},
       }),
       "    ps_2_0\n"
       "    def c0, 0, 1, 2, 0.125\n"
       "    dcl t0.xy\n"
       "    dcl v0\n"
       "    dcl_centroid t1\n"
       "    dcl_2d s0\n"
       "    dcl_cube s1\n"
       "    dcl_volume s2\n"
       "    texld r0, t0, s0\n"
       "    texldp r1, t1, s1\n"
       "    texldb r2, t1, s2\n"
       "    texkill r0\n"
       "    mul_pp r0, r0, v0\n"
       "    dp2add r3.x, r1, r2, c0.x\n"
       "    rsq_sat_pp r3.w, r3.x\n"
       "    cmp r0, -r1, c0.x, r0\n"
       "    mov oC0, r0\n"
       "    mov oDepth, r3.w\n"},

      {"ps_2_x: derivatives, texldd, predicated texture reads",
       Program({
           {PS(2, 1)},
           {Op(Dcl, 2), Usage(0), Dst(T, 0)},
           {Op(Dcl, 2), SamplerType(k2d), Dst(S, 0)},
           {Op(Dsx, 2), Dst(R, 1), Src(T, 0)},
           {Op(Dsy, 2), Dst(R, 2), Src(T, 0)},
           {Op(Texldd, 5), Dst(R, 0), Src(T, 0), Src(S, 0), Src(R, 1), Src(R, 2)},
           {Op(Setp, 3, kNe), Dst(P, 0), Src(R, 0), Src(C, 0)},
           {Predicated(Op(Tex, 4)), Dst(R, 3), Src(P, 0, Swz(0, 1, 0, 1), Not), Src(T, 0), Src(S, 0)},
           {Op(Mov, 2), Dst(ColorOut, 0), Src(R, 3)},
           {kEnd},
       }),
       "    ps_2_x\n"
       "    dcl t0\n"
       "    dcl_2d s0\n"
       "    dsx r1, t0\n"
       "    dsy r2, t0\n"
       "    texldd r0, t0, s0, r1, r2\n"
       "    setp_ne p0, r0, c0\n"
       "    (!p0.xyxy) texld r3, t0, s0\n"
       "    mov oC0, r3\n"},

      // From 2.0 on, an instruction token's length field may be 0; the operands are then those
      // of the opcode.
      {"ps_2_0 with length fields of 0",
       Program({
           {PS(2, 0)},
           {Op(Def), Dst(C, 0), F(1.0f), F(0.0f), F(0.5f), F(2.0f)},
           {Op(Dcl), Usage(0), Dst(T, 0)},
           {Op(Dcl), SamplerType(k2d), Dst(S, 0)},
           {Op(Tex), Dst(R, 0), Src(T, 0), Src(S, 0)},
           {Op(Tex, 0, kProject), Dst(R, 2), Src(T, 0), Src(S, 0)},
           {Op(Sincos), Dst(R, 1, 0x3), Src(R, 0, kX), Src(C, 1), Src(C, 2)},
           {Op(Mad), Dst(R, 0), Src(R, 0), Src(R, 1, kX), Src(C, 0, kZ)},
           {Op(Texkill), Dst(R, 0)},
           {Op(Mov), Dst(ColorOut, 0), Src(R, 0)},
           {Op(Nop)},
           {kEnd},
       }),
       "    ps_2_0\n"
       "    def c0, 1, 0, 0.5, 2\n"
       "    dcl t0\n"
       "    dcl_2d s0\n"
       "    texld r0, t0, s0\n"
       "    texldp r2, t0, s0\n"
       "    sincos r1.xy, r0.x, c1, c2\n"
       "    mad r0, r0, r1.x, c0.z\n"
       "    texkill r0\n"
       "    mov oC0, r0\n"
       "    nop\n"},

      {"vs_3_0 with length fields of 0: one-source sincos, address tokens, predication",
       Program({
           {VS(3, 0)},
           {Op(Dcl), Usage(kPosition), Dst(V, 0)},
           {Op(Dcl), Usage(kPosition), Dst(Output, 0)},
           {Op(Sincos), Dst(R, 0, 0x3), Src(V, 0, kX)},
           {Op(Mova), Dst(A, 0, 0x1), Src(V, 0, kY)},
           {Op(Mov), Dst(R, 1), Rel(Src(C, 4)), Src(A, 0, kX)},
           {Op(Setp, 0, kLt), Dst(P, 0, 0x1), Src(R, 0, kX), Src(C, 0, kX)},
           {Predicated(Op(Add)), Dst(R, 1), Src(P, 0, kX), Src(R, 1), Src(C, 1)},
           {Op(Mov), Dst(Output, 0), Src(R, 1)},
           {kEnd},
       }),
       "    vs_3_0\n"
       "    dcl_position v0\n"
       "    dcl_position o0\n"
       "    sincos r0.xy, v0.x\n"
       "    mova a0.x, v0.y\n"
       "    mov r1, c4[a0.x]\n"
       "    setp_lt p0.x, r0.x, c0.x\n"
       "    (p0.x) add r1, r1, c1\n"
       "    mov o0, r1\n"},

      {"ps_3_0: input usages, vPos and vFace, relative inputs, comparisons",
       Program({
           {PS(3, 0)},
           {Op(Defi, 5), Dst(I, 0), 8, 0, 1, 0},
           {Op(Dcl, 2), Usage(kTexcoord), Dst(V, 0, 0x3)},
           {Op(Dcl, 2), Usage(kColor, 1), Dst(V, 1, 0xF, kCentroid)},
           {Op(Dcl, 2), Usage(kTexcoord, 3), Dst(V, 2)},
           {Op(Dcl, 2), Usage(0), Dst(Misc, 0, 0x3)},
           {Op(Dcl, 2), Usage(0), Dst(Misc, 1)},
           {Op(Dcl, 2), SamplerType(k2d), Dst(S, 0)},
           {Op(Ifc, 2, kEq), Src(Misc, 1), Src(C, 0, kX)},
           {Op(Mov, 2), Dst(R, 0), Src(Misc, 0, Swz(0, 1, 1, 1))},
           {Op(Endif)},
           {Op(Loop, 2), Src(AL, 0), Src(I, 0)},
           {Op(Add, 4), Dst(R, 0), Src(R, 0), Rel(Src(V, 2)), Src(AL, 0)},
           {Op(Breakc, 2, kLe), Src(R, 0, kX, AbsNeg), Src(C, 1, kX)},
           {Op(Endloop)},
           {Op(Texldl, 3), Dst(R, 1), Src(V, 0), Src(S, 0)},
           {Op(Mov, 2), Dst(ColorOut, 0, 0xF, kSat), Src(R, 1, kXYZW, AbsMod)},
           {kEnd},
       }),
       "    ps_3_0\n"
       "    defi i0, 8, 0, 1, 0\n"
       "    dcl_texcoord v0.xy\n"
       "    dcl_color1_centroid v1\n"
       "    dcl_texcoord3 v2\n"
       "    dcl vPos.xy\n"
       "    dcl vFace\n"
       "    dcl_2d s0\n"
       "    if_eq vFace, c0.x\n"
       "    mov r0, vPos.xy\n"
       "    endif\n"
       "    loop aL, i0\n"
       "    add r0, r0, v2[aL]\n"
       "    break_le -r0_abs.x, c1.x\n"
       "    endloop\n"
       "    texldl r1, v0, s0\n"
       "    mov_sat oC0, r1_abs\n"},
  };
  return cases;
}

TEST(ShaderDisassembler, ListsEachVersionAndInstructionClass) {
  // The checks in this loop are EXPECTs, so one wrong listing does not hide the cases after it,
  // and the trace name tells which program failed.
  for (const auto& c : ListingCases()) {
    SCOPED_TRACE(c.name);
    const auto listing = ShaderDisassembler::Disassemble(Bytes(c.tokens));
    EXPECT_EQ(listing.Text, c.expected);
    EXPECT_TRUE(listing.Complete);
  }
}

TEST(ShaderDisassembler, AZeroLengthFieldReadsTheOpcodesOperands) {
  // ps_2_0; texld t0, c0, c1 with the length field 0, then the same with its length 3: both as
  // Direct3D's disassembler lists them.
  const std::string expected = "    ps_2_0\n    texld t0, c0, c1\n";
  // The words are written out instead of built with Op, Dst and Src, which keeps this test
  // independent of those helpers. With a length of 0 the reader must still take three operands for
  // opcode 0x42; stopping earlier would leave 0xB00F0000 where an instruction is expected, and
  // that is an error.
  EXPECT_EQ(Plain({0xFFFF0200, 0x00000042, 0xB00F0000, 0xA0E40000, 0xA0E40001, 0x0000FFFF}), expected);
  EXPECT_EQ(Plain({0xFFFF0200, 0x03000042, 0xB00F0000, 0xA0E40000, 0xA0E40001, 0x0000FFFF}), expected);
}

TEST(ShaderDisassembler, ReportsTheVersionAndTheInstructionCount) {
  // Version is empty for a program whose version the disassembler does not support.
  struct Case {
    const char* name;
    Tokens tokens;
    std::optional<ShaderVersion> version;
    uint32_t instructions;
  };
  // The cut program shows when counting happens: nop is complete and counts, but mov ends after
  // its destination and does not, so the result is 1. The version is still reported there, since
  // it was read before the cut. For VS(4, 0) reading stops at the version token, so the nop after
  // it is not counted.
  const Case cases[] = {
      {"comments and the end token do not count",
       {VS(2, 0), Comment(1), 0x42415443, Op(Dcl, 2), Usage(kPosition), Dst(V, 0), Op(Mov, 2), Dst(RastOut, 0),
        Src(V, 0), kEnd},
       ShaderVersion{ShaderKind::Vertex, 2, 0, "vs_2_0", "2.0"},
       2},
      {"phase counts",
       {PS(1, 4), Op(Texdepth), Dst(R, 5), kPhase, Op(Nop), kEnd},
       ShaderVersion{ShaderKind::Pixel, 1, 4, "ps_1_4", "1.4"},
       3},
      {"2.x", {PS(2, 1), kEnd}, ShaderVersion{ShaderKind::Pixel, 2, 1, "ps_2_x", "2.x"}, 0},
      {"software version",
       {VS(3, 0xFF), Op(Nop), kEnd},
       ShaderVersion{ShaderKind::Vertex, 3, 0xFF, "vs_3_sw", "3.sw"},
       1},
      {"cut inside the second instruction",
       {VS(1, 1), Op(Nop), Op(Mov), Dst(R, 0)},
       ShaderVersion{ShaderKind::Vertex, 1, 1, "vs_1_1", "1.1"},
       1},
      {"unknown version", {VS(4, 0), Op(Nop), kEnd}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto listing = ShaderDisassembler::Disassemble(Bytes(c.tokens));
    // This has to be an ASSERT. The checks below dereference listing.Version, which would be
    // undefined behaviour if it were empty while a version was expected.
    ASSERT_EQ(listing.Version.has_value(), c.version.has_value());
    if (c.version) {
      EXPECT_EQ(listing.Version->Kind, c.version->Kind);
      EXPECT_EQ(listing.Version->Major, c.version->Major);
      EXPECT_EQ(listing.Version->Minor, c.version->Minor);
      EXPECT_EQ(listing.Version->Profile, c.version->Profile);
      EXPECT_EQ(listing.Version->Number, c.version->Number);
    }
    EXPECT_EQ(listing.InstructionCount, c.instructions);
  }
}

TEST(ShaderDisassembler, IgnoresWhatFollowsTheEndToken) {
  // Neither trailing word may add an instruction line or an error line, so the text ends with the
  // nop.
  EXPECT_EQ(Plain({VS(2, 0), Op(Nop), kEnd, 0x12345678, 0xFFFFFFFF}), "    vs_2_0\n    nop\n");
}

// A version token followed directly by the end token is a complete program whose listing is the
// version line alone. ps_1_0 is the lowest pixel version used here; ps_1_5 is among the rejected
// ones below.
TEST(ShaderDisassembler, SoftwareVersionsAndTheSmallestPrograms) {
  EXPECT_EQ(Plain({VS(2, 0xFF), kEnd}), "    vs_2_sw\n");
  EXPECT_EQ(Plain({PS(3, 0xFF), kEnd}), "    ps_3_sw\n");
  EXPECT_EQ(Plain({PS(1, 0), kEnd}), "    ps_1_0\n");
}

// A comment block holding a constant table: the tag, a header of seven u32, 20-byte constant
// records and their names, offsets counting from the header.
Tokens ConstantTableComment(uint32_t firstRecordOffset) {
  // Reserves 28 bytes for the header and 2 * 20 for the records, 68 in all and filled with zeros.
  // Fields that are not set below stay 0, and the names are appended from offset 68.
  std::vector<uint8_t> table(28 + 2 * 20);
  // The offsets are absolute within the table. data() is fetched again on each call because
  // appending a name can reallocate the vector between two writes.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(table.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(table.data() + at, &v, 2); };
  // The three header fields set here are the header's own size, the number of constants and the
  // offset of the first record. The last comes from the caller, so a test can point it outside the
  // table.
  put32(0, 28);
  put32(12, 2);
  put32(16, firstRecordOffset);
  // The angle brackets in the second name make the HTML listing show whether names from the table
  // are escaped.
  const std::string names[] = {"WorldViewProj", "Diffuse<Map>"};
  // Set 2 is listed as c registers and set 3 as s registers. With a start index of 0, a count of 4
  // gives the range c0-c3 and a count of 1 gives plain s0.
  const uint16_t sets[] = {2, 3}, indices[] = {0, 0}, counts[] = {4, 1};
  for (size_t i = 0; i < 2; ++i) {
    // The name's offset is the table's size before the name is appended, so this must run before
    // the insert below. The first name starts at 68; its 13 characters and terminator put the
    // second at 82. Within a record the name offset is at +0, the set at +4, the index at +6 and
    // the count at +8.
    put32(28 + 20 * i, static_cast<uint32_t>(table.size()));
    put16(32 + 20 * i, sets[i]);
    put16(34 + 20 * i, indices[i]);
    put16(36 + 20 * i, counts[i]);
    table.insert(table.end(), names[i].begin(), names[i].end());
    table.push_back(0);
  }
  // Pads to whole tokens, since a comment's length is counted in tokens: after the second name the
  // table has 95 bytes and (95 + 3) / 4 * 4 makes it 96.
  table.resize((table.size() + 3) / 4 * 4);
  // The extra token is the tag in front of the table. 96 / 4 + 1 = 25 tokens, which the listing
  // reports as 100 bytes. Offsets inside the table start after this tag.
  Tokens tokens = {Comment(static_cast<uint32_t>(table.size() / 4 + 1)), 0x42415443};
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word;
    // Packs the bytes in host order, the same order Bytes uses to unpack them, so the disassembler
    // sees the table exactly as it was laid out above.
    std::memcpy(&word, table.data() + i, 4);
    tokens.push_back(word);
  }
  return tokens;
}

TEST(ShaderDisassembler, ListsTheConstantsOfAConstantTable) {
  Tokens program = {VS(2, 0)};
  // 28 places the records directly behind the header, where ConstantTableComment writes them.
  const Tokens table = ConstantTableComment(28);
  program.insert(program.end(), table.begin(), table.end());
  program.push_back(kEnd);
  EXPECT_EQ(Plain(program),
            "    vs_2_0\n"
            "// comment block CTAB, 100 bytes\n"
            "//   c0-c3 WorldViewProj\n"
            "//   s0 Diffuse<Map>\n");
  EXPECT_NE(
      ShaderDisassembler::Disassemble(Bytes(program), ShaderListingStyle::Html).Text.find("s0 Diffuse&lt;Map&gt;"),
      std::string::npos);

  // A table whose records lie outside the block is shown by its size alone.
  Tokens broken = {VS(2, 0)};
  // The table is 96 bytes long, so a first record at 90 would end at 110. The names and the count
  // are still good; only this offset is wrong. The block is then listed without its constants and
  // without an error line, and reading goes on to the end token.
  const Tokens bad = ConstantTableComment(90);
  broken.insert(broken.end(), bad.begin(), bad.end());
  broken.push_back(kEnd);
  EXPECT_EQ(Plain(broken), "    vs_2_0\n// comment block CTAB, 100 bytes\n");
}

// Holds bytes instead of tokens because some of these inputs do not end on a token boundary.
struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string expected;
};

TEST(ShaderDisassembler, BadProgramsGiveTheListingSoFarAndWhatWasWrong) {
  // The listing of the four tokens that afterMov puts first. Cases built with it expect these two
  // lines unchanged before the error, which shows that a later fault does not disturb what was
  // already listed.
  const std::string mov = "    vs_2_0\n    mov oT0.xy, v1\n";
  auto afterMov = [](Tokens more) {
    // Four tokens are 16 bytes, so whatever a case adds starts at offset 16. In a two-operand
    // instruction placed there, the destination is at 20 and the source at 24.
    Tokens tokens = {VS(2, 0), Op(Mov, 2), Dst(TexCrdOut, 0, 0x3), Src(V, 1)};
    tokens.insert(tokens.end(), more.begin(), more.end());
    return Bytes(tokens);
  };
  auto partialToken = Bytes({VS(2, 0), Op(Mov, 2), Dst(R, 0), Src(R, 1)});
  // Two stray bytes after 16 complete ones. They cannot form a token, so the error is the missing
  // end token at offset 16, where the incomplete token begins.
  partialToken.insert(partialToken.end(), {0xFF, 0xFF});

  // The offset points to the token at fault, not always to the start of its instruction. A bad
  // opcode, length or comparison is reported at 16, the instruction token; a bad source at 24; a
  // missing address token at 28, just after the source that needs it. The faulty instruction
  // itself is never listed, so in the vs_1_1 case, cut at 16 inside an m4x4 that began at 4, only
  // the version line comes before the error.
  const std::vector<BadCase> cases = {
      {"empty program", {}, "// error at offset 0: the program ends before the version token\n"},
      {"three bytes", {0x00, 0x02, 0xFE}, "// error at offset 0: the program ends inside the version token\n"},
      {"not a shader", Bytes({0x12345678, kEnd}),
       "// error at offset 0: not a shader program: version token 0x12345678\n"},
      {"version 4.0", Bytes({VS(4, 0), kEnd}), "// error at offset 0: unsupported shader version 0xFFFE0400\n"},
      {"ps_1_5", Bytes({PS(1, 5), kEnd}), "// error at offset 0: unsupported shader version 0xFFFF0105\n"},
      {"no end token", afterMov({}), mov + "// error at offset 16: the program ends without its end token\n"},
      {"partial token at the end", partialToken,
       "    vs_2_0\n    mov r0, r1\n// error at offset 16: the program ends without its end token\n"},
      {"unknown opcode", afterMov({Op(0x7F, 1), Src(R, 0), kEnd}),
       mov + "// error at offset 16: unknown opcode 127 (token 0x0100007F)\n"},
      {"opcode 75 is reserved", afterMov({Op(75, 2), Dst(T, 0), Src(T, 1), kEnd}),
       mov + "// error at offset 16: unknown opcode 75 (token 0x0200004B)\n"},
      {"length past the end", afterMov({Op(Add, 3), Dst(R, 0), Src(R, 1)}),
       mov + "// error at offset 16: instruction add of 3 tokens runs past the end of the program\n"},
      {"parameter where an instruction belongs", afterMov({Src(R, 0), kEnd}),
       mov + "// error at offset 16: expected an instruction, found the parameter token 0x80E40000\n"},
      {"instruction token where a source belongs", afterMov({Op(Mov, 2), Dst(R, 0), Op(Nop), kEnd}),
       mov + "// error at offset 24: expected a source parameter, found the token 0x00000000\n"},
      {"relative address beyond the instruction length", afterMov({Op(Mov, 2), Dst(R, 0), Rel(Src(C, 0)), kEnd}),
       mov + "// error at offset 28: a relative address token is missing: the instruction's length field ends it "
             "early\n"},
      {"declaration longer than its layout", afterMov({Op(Dcl, 3), Usage(0), Dst(V, 0), Src(R, 0), kEnd}),
       mov + "// error at offset 16: instruction dcl has 3 tokens in its length field but uses 2\n"},
      {"comment past the end", afterMov({Comment(40), 0, 0}),
       mov + "// error at offset 16: comment block of 40 tokens runs past the end of the program\n"},
      {"unknown register type", afterMov({Op(Mov, 2), Dst(R, 0), Src(25, 0), kEnd}),
       mov + "// error at offset 24: unknown register type 25\n"},
      {"unknown source modifier", afterMov({Op(Mov, 2), Dst(R, 0), Src(R, 0, kXYZW, 14), kEnd}),
       mov + "// error at offset 24: unknown source modifier 14\n"},
      {"unknown comparison", afterMov({Op(Ifc, 2, 7), Src(R, 0), Src(R, 1), kEnd}),
       mov + "// error at offset 16: unknown comparison 7 in if\n"},
      {"vs_1_1 program cut inside an instruction", Bytes({VS(1, 1), Op(M4x4), Dst(RastOut, 0), Src(V, 0)}),
       "    vs_1_1\n// error at offset 16: the program ends before a source parameter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto listing = ShaderDisassembler::Disassemble(c.bytes);
    EXPECT_EQ(listing.Text, c.expected);
    EXPECT_FALSE(listing.Complete);
  }
}

TEST(ShaderDisassembler, HtmlColoursEachKindOfToken) {
  // The end token is left out on purpose so that one program also produces the error colour. The
  // groups have 1, 2, 6, 3 and 3 tokens, 15 in total, which puts the error at offset 60. The
  // comment holds a tag but no table, so only its size is listed.
  const Tokens tokens = Program({
      {VS(2, 0)},
      {Comment(1), 0x42415443},
      {Op(Def, 5), Dst(C, 0), F(1), F(2), F(3), F(4)},
      {Op(Dcl, 2), Usage(kPosition), Dst(V, 0)},
      {Op(Mov, 2), Dst(RastOut, 0), Src(V, 0)},
  });
  const auto listing = ShaderDisassembler::Disassemble(Bytes(tokens), ShaderListingStyle::Html);
  // Mnemonics, registers, numbers, comments and errors each have their own colour, while indents,
  // commas and spaces stay outside the spans. The pre element is closed even after an error, so an
  // incomplete listing is still well-formed markup.
  EXPECT_EQ(listing.Text,
            "<pre>\n"
            "    <span style=\"color:#0000ff\">vs_2_0</span>\n"
            "<span style=\"color:#008000\">// comment block CTAB, 4 bytes</span>\n"
            "    <span style=\"color:#0000ff\">def</span> <span style=\"color:#800000\">c0</span>, "
            "<span style=\"color:#008080\">1</span>, <span style=\"color:#008080\">2</span>, "
            "<span style=\"color:#008080\">3</span>, <span style=\"color:#008080\">4</span>\n"
            "    <span style=\"color:#0000ff\">dcl_position</span> <span style=\"color:#800000\">v0</span>\n"
            "    <span style=\"color:#0000ff\">mov</span> <span style=\"color:#800000\">oPos</span>, "
            "<span style=\"color:#800000\">v0</span>\n"
            "<span style=\"color:#ff0000\">// error at offset 60: the program ends without its end token</span>\n"
            "</pre>\n");
  EXPECT_FALSE(listing.Complete);
}

std::string StripHtml(const std::string& html) {
  // Tags have to go before the entities are decoded. In the other order, a decoded name such as
  // Diffuse<Map> would lose its "<Map>" as if it were a tag.
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  text = std::regex_replace(text, std::regex("&lt;"), "<");
  text = std::regex_replace(text, std::regex("&gt;"), ">");
  // Decoded last so that text is not decoded twice: "&amp;lt;" must become "&lt;" and not "<".
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  // The listing's own final line break is kept, since the expected texts end with one. The input
  // must contain at least the pre element's two line breaks; on an empty string substr would
  // throw.
  return text.substr(1, text.size() - 2);  // the line breaks after <pre> and </pre>
}

TEST(ShaderDisassembler, HtmlCarriesTheSameTextAsThePlainListing) {
  for (const auto& c : ListingCases()) {
    SCOPED_TRACE(c.name);
    const auto html = ShaderDisassembler::Disassemble(Bytes(c.tokens), ShaderListingStyle::Html);
    // Compares with the plain text expected by the table, so any difference between the two styles
    // beyond markup and escaping shows up here.
    EXPECT_EQ(StripHtml(html.Text), c.expected);
    EXPECT_TRUE(html.Complete);
  }
}

TEST(ShaderDisassembler, EveryTruncationOfAProgramStopsCleanly) {
  // A valid program cut anywhere gives the full listing's first lines and then an error line,
  // never a crash or a read past the cut.
  for (const auto& c : ListingCases()) {
    SCOPED_TRACE(c.name);
    const auto bytes = Bytes(c.tokens);
    const std::string full = c.expected;
    // Advances by single bytes, so cuts fall inside tokens as well as between them. The full
    // length is left out because that program is complete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // A separate copy ends exactly at the cut. With a span over the full buffer, a read past the
      // cut would find the rest of the program and go unnoticed.
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      const auto listing = ShaderDisassembler::Disassemble(part);
      // An ASSERT ends the test at the first bad cut and avoids a failure for every later length
      // of the same program.
      ASSERT_FALSE(listing.Complete) << "cut at " << cut;
      // The position found is also the length of the listing before the error. For a vs_1_1
      // program cut after its version token it is 11, the length of "    vs_1_1" and its line
      // break; for a cut inside the version token it is 0.
      const auto errorLine = listing.Text.rfind("// error at offset ");
      ASSERT_NE(errorLine, std::string::npos) << "cut at " << cut;
      // Compares only that many characters of both texts, so with 0 it passes on two empty ranges.
      // It proves that the lines present are the right ones, not that as many as possible were
      // listed.
      EXPECT_EQ(full.compare(0, errorLine, listing.Text, 0, errorLine), 0) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx

/*
 * Builds the seeds of the compiled_animation target: two animation files written byte by byte,
 * each given both plain and LZO-packed. Sizes are stored ahead of the bytes they count, so the
 * parts are built from the inside out: sequences go into an object, objects into a body, and the
 * body into the file.
 */
#include <string>

#include "fuzz/seeds/Seeds.h"
#include "myrel/codecs/LZO.h"

namespace Myrel::Fuzz {

namespace {

using ContentManagement::LZO;

// Appends to out, low byte first whatever the host's byte order: U16(0x1234) adds 34 12.
struct Writer {
  Seed out;
  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) { U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) { U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16)); }
  void Text(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
  void Name(const std::string& s) { Text(s), U8(0); }
  // The stored size covers the body alone, not the tag or the size field, so the body must be
  // complete before this call.
  void Chunk(const std::string& tag, const Seed& body) {
    Text(tag), U32(static_cast<uint32_t>(body.size())), out.insert(out.end(), body.begin(), body.end());
  }
};

// An XSEQ of `keys` keys on `bone`, with or without index tables.
Seed Sequence(const std::string& bone, uint16_t keys, bool indexed) {
  Writer w;
  w.Text("XSEQ"), w.U32(0), w.U32(0), w.U32(0), w.Name(bone);
  for (int i = 0; i < 5; ++i) w.U8(0);
  w.U16(keys);
  for (int i = 0; i < 6; ++i) w.U8(0);
  w.U32(0x3C23D70A);  // PositionScale 0.01
  w.U32(0);
  w.U16(2);  // two rotations
  // Floats given as bit patterns, 0x3F800000 being 1.0: the eight values make the two rotations
  // (0, 0, 0, 1) and (1, 0, 0, 0).
  for (uint32_t f : {0u, 0u, 0u, 0x3F800000u, 0x3F800000u, 0u, 0u, 0u}) w.U32(f);
  w.U16(indexed ? keys : 0);
  // Indices alternate 0, 1, 0, 1 and so stay within the two rotations. Without tables only the
  // zero count above is written.
  for (uint16_t k = 0; indexed && k < keys; ++k) w.U8(static_cast<uint8_t>(k % 2));
  w.U16(1);
  // One position of three 16-bit values; 0xFF38 is -200 when read as signed, so at a scale of 0.01
  // this is (1, -2, 0).
  w.U16(100), w.U16(0xFF38), w.U16(0);
  w.U16(indexed ? keys : 0);
  for (uint16_t k = 0; indexed && k < keys; ++k) w.U8(0);
  return w.out;
}

Seed Unpacked(bool twoObjects) {
  Writer object;
  object.Name("walk"), object.U32(0);
  object.Text("AMSK"), object.U32(0), object.U32(2), object.U8(1), object.U8(2);
  // One object holds both forms, a sequence with index tables and one without.
  const Seed a = Sequence("a", 8, true), b = Sequence("b", 4, false);
  object.out.insert(object.out.end(), a.begin(), a.end());
  object.out.insert(object.out.end(), b.begin(), b.end());
  Writer body;
  for (int i = 0; i < 5; ++i) body.U8(0);
  body.Chunk("AOBJ", object.out);
  if (twoObjects) {
    Writer second;
    second.Name("second"), second.U32(0);
    const Seed c = Sequence("root", 2, false);
    second.out.insert(second.out.end(), c.begin(), c.end());
    body.Chunk("AOBJ", second.out);
    Writer helper;
    helper.Text("TMEV"), helper.U32(1), helper.U8(7);
    helper.Text("MVEC"), helper.U32(0);
    helper.Text("XALO"), helper.U32(8), helper.U32(15), helper.U32(29);
    body.Chunk("HLPR", helper.out);
  }
  Writer file;
  for (int i = 0; i < 12; ++i) file.U8(0);
  file.Name("ANIM"), file.U32(0), file.U32(static_cast<uint32_t>(body.out.size()));
  file.out.insert(file.out.end(), body.out.begin(), body.out.end());
  return file.out;
}

Seed EntryData(const Seed& unpacked) {
  // Parentheses matter here: this is four zero bytes, where braces would make a single byte of
  // value 4. The packed stream follows them.
  Seed data(4);
  const auto packed = LZO::CompressRaw(unpacked, 0, static_cast<int32_t>(unpacked.size()));
  data.insert(data.end(), packed.begin(), packed.end());
  return data;
}

std::vector<Seed> AnimationSeeds() {
  const Seed one = Unpacked(false), two = Unpacked(true);
  return {one, two, EntryData(one), EntryData(two)};
}

const RegisterSeeds kAnimation("compiled_animation", AnimationSeeds);

}  // namespace

}  // namespace Myrel::Fuzz

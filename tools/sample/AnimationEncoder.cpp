/*
 * Serialises a CompiledAnimation from the inside out: each chunk's body is built in a buffer of
 * its own, so that its length is known when the tag and size go in front of it. Sequences are
 * nested in objects, objects and then helpers form the body, and the body follows a header with
 * the name. The result is then packed with LZO behind a four-byte prefix. Counts that do not fit
 * 16 bits and animations over the size limit throw, so no truncated table is written.
 */
#include "tools/sample/AnimationEncoder.h"

#include <cstring>
#include <span>
#include <stdexcept>

#include "myrel/codecs/LZO.h"

namespace Myrel::Samples {

namespace {

using ContentManagement::AMSK;
using ContentManagement::AOBJ;
using ContentManagement::CompiledAnimation;
using ContentManagement::HLPR;
using ContentManagement::XSEQ;

class Bytes {
 public:
  std::vector<uint8_t> out;

  void U8(uint8_t v) { out.push_back(v); }
  // The multi-byte writers copy a value as it lies in memory, so its byte order in the output is
  // the host's.
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  // Copies exactly four characters without a terminator, so a tag must have at least four.
  void Tag(const char* tag) { Raw(tag, 4); }
  void Name(const std::string& name) {
    Raw(name.data(), name.size());
    U8(0);
  }
  void Append(const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
  // A u16 count followed by the bytes.
  void Table(const std::vector<uint8_t>& table) {
    U16(Count16(table.size()));
    Append(table);
  }
  static uint16_t Count16(size_t n) {
    if (n > 0xFFFF) throw std::length_error("an animation table of more than 65,535 entries");
    return static_cast<uint16_t>(n);
  }
};

std::vector<uint8_t> Sequence(const XSEQ& s) {
  Bytes body;
  body.Raw(s.reserved.data(), s.reserved.size());
  body.Name(s.boneName);
  // RotationCount lies inside this block, at offsets 21 and 22, low byte first: 258 rotations give
  // 2 and 1. It is patched in a copy, which leaves the caller's record as it was.
  auto after = s.afterName;
  const uint16_t rotations = Bytes::Count16(s.rotations.size());
  after[21] = static_cast<uint8_t>(rotations);
  after[22] = static_cast<uint8_t>(rotations >> 8);
  body.Raw(after.data(), after.size());
  for (const auto& q : s.rotations) {
    for (float c : {q.x, q.y, q.z, q.w}) body.F32(c);
  }
  // An empty index table still writes its zero count, which keeps the fields after it in place.
  body.Table(s.rotationIndices);
  body.U16(Bytes::Count16(s.positions.size()));
  for (const auto& p : s.positions) {
    for (int16_t c : {p.x, p.y, p.z}) body.Raw(&c, 2);
  }
  body.Table(s.positionIndices);
  Bytes chunk;
  chunk.Tag("XSEQ");
  chunk.U32(static_cast<uint32_t>(body.out.size()));
  chunk.Append(body.out);
  return chunk.out;
}

std::vector<uint8_t> Object(const AOBJ& o) {
  Bytes body;
  body.Name(o.name);
  body.U32(o.reserved);
  for (const AMSK& m : o.masks) {
    body.Tag("AMSK");
    // The chunk size also covers the inner length field: a mask of 3 bytes writes 7, then 3, then
    // the bytes.
    body.U32(static_cast<uint32_t>(4 + m.bytes.size()));
    body.U32(static_cast<uint32_t>(m.bytes.size()));
    body.Append(m.bytes);
  }
  for (const XSEQ& s : o.sequences) body.Append(Sequence(s));
  Bytes chunk;
  chunk.Tag("AOBJ");
  chunk.U32(static_cast<uint32_t>(body.out.size()));
  chunk.Append(body.out);
  return chunk.out;
}

std::vector<uint8_t> Helper(const HLPR& h) {
  Bytes body;
  for (const auto& [tag, list] : {std::pair{"TMEV", &h.TMEV}, std::pair{"MVEC", &h.MVEC}}) {
    for (const auto& bytes : *list) {
      body.Tag(tag);
      body.U32(static_cast<uint32_t>(bytes.size()));
      body.Append(bytes);
    }
  }
  for (const auto& pair : h.XALO) {
    body.Tag("XALO");
    body.U32(8);
    body.U32(pair[0]);
    body.U32(pair[1]);
  }
  Bytes chunk;
  chunk.Tag("HLPR");
  chunk.U32(static_cast<uint32_t>(body.out.size()));
  chunk.Append(body.out);
  return chunk.out;
}

}  // namespace

std::vector<uint8_t> AnimationEncoder::Unpacked(const std::string& name, const CompiledAnimation& animation) {
  Bytes body;
  body.Raw(animation.reserved.data(), animation.reserved.size());
  for (const AOBJ& o : animation.objects) body.Append(Object(o));
  for (const HLPR& h : animation.helpers) body.Append(Helper(h));
  Bytes file;
  // The resize fills the 12 leading bytes with zeros.
  file.out.resize(12);
  file.Name(name);
  file.U32(0);
  file.U32(static_cast<uint32_t>(body.out.size()));
  file.Append(body.out);
  // The limit applies to the whole unpacked file, header and name included, and not to the body
  // alone.
  if (file.out.size() > CompiledAnimation::kMaxUnpackedSize)
    throw std::length_error("an animation over 1,000,000 bytes");
  return file.out;
}

std::vector<uint8_t> AnimationEncoder::EntryData(const std::string& name, const CompiledAnimation& animation) {
  const std::vector<uint8_t> unpacked = Unpacked(name, animation);
  // The vector starts zeroed and the stream is written from offset 4, so the first four bytes
  // remain the uint32 0.
  std::vector<uint8_t> data(4 +
                            ContentManagement::LZO::WorstCaseCompressedSize(static_cast<uint32_t>(unpacked.size())));
  // Starts as the room behind the prefix; after the call it is taken as the stream's length, and
  // the resize drops the unused rest of the worst-case buffer.
  uint32_t packed = static_cast<uint32_t>(data.size() - 4);
  ContentManagement::LZO::CompressRaw(unpacked.data(), static_cast<uint32_t>(unpacked.size()), data.data() + 4,
                                      &packed);
  data.resize(4 + packed);
  return data;
}

}  // namespace Myrel::Samples

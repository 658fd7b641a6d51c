/*
 * Decodes the chunks of an unpacked animation and works out the value each key uses. AOBJ::Read
 * and HLPR::Read loop over tagged chunks until their reader ends, so that reader must hold just
 * the one chunk. XSEQ::Read checks the index tables against the key count once, and RotationKey
 * and TranslationKey then look keys up through them. Sequences filled in by hand skip that check
 * and rely on the bounds-checked at().
 */
#include "myrel/animation/AnimationRecords.h"

#include <algorithm>
#include <cstring>

namespace Myrel::ContentManagement {

namespace {

std::string Tag(ByteReader& in) { return in.ReadCountedString(4); }

std::vector<uint8_t> Bytes(ByteReader& in, size_t count) {
  const auto bytes = in.ReadBytes(count);
  return {bytes.begin(), bytes.end()};
}

// The value number key k uses: its index when there is a table, else min(k, count - 1).
size_t ValueIndex(const std::vector<uint8_t>& table, uint32_t k, size_t count) {
  // count must not be 0, since count - 1 would wrap round; both callers return early for an empty
  // value list. With 2 values and no table, key 3 takes min(3, 1) = 1.
  return table.empty() ? std::min<size_t>(k, count - 1) : table.at(k);
}

// An entry's number is also its byte offset in the table, so an error can point at the faulty
// index itself. A table with more entries than keys is accepted and the surplus is not checked.
void RequireIndexes(const ByteReader& in, size_t tablePosition, const std::vector<uint8_t>& table, size_t values,
                    uint16_t keys, const char* what) {
  if (values == 0 || table.empty()) return;
  if (table.size() < keys) {
    in.FailAt(tablePosition, std::string(what) + " index table of " + std::to_string(table.size()) +
                                 " entries is shorter than the " + std::to_string(keys) + " keys");
  }
  for (size_t k = 0; k < keys; ++k) {
    if (table[k] >= values) {
      in.FailAt(tablePosition + k, std::string(what) + " index " + std::to_string(table[k]) + " of key " +
                                       std::to_string(k) + " is past the " + std::to_string(values) + " values");
    }
  }
}

}  // namespace

AMSK AMSK::Read(ByteReader& in) {
  in.ReadU32();
  const uint32_t n = in.ReadU32();
  return AMSK{Bytes(in, n)};
}

// Low byte first: bytes 0x04, 0x01 give 4 | 256 = 260.
uint16_t XSEQ::KeyCount() const { return static_cast<uint16_t>(afterName[5] | afterName[6] << 8); }

float XSEQ::PositionScale() const {
  float scale;
  // Copied bytewise because offset 13 need not be aligned for a float.
  std::memcpy(&scale, &afterName[13], 4);
  return scale;
}

uint16_t XSEQ::RotationCount() const { return static_cast<uint16_t>(afterName[21] | afterName[22] << 8); }

void XSEQ::SetKeyCount(uint16_t count) {
  afterName[5] = static_cast<uint8_t>(count);
  afterName[6] = static_cast<uint8_t>(count >> 8);
}

void XSEQ::SetPositionScale(float scale) { std::memcpy(&afterName[13], &scale, 4); }

gfx::Quaternion XSEQ::RotationKey(uint32_t k) const {
  if (rotations.empty()) return {};
  return rotations.at(ValueIndex(rotationIndices, k, rotations.size()));
}

gfx::Vector3 XSEQ::TranslationKey(uint32_t k) const {
  if (positions.empty()) return {};
  const Vector3DShort& v = positions.at(ValueIndex(positionIndices, k, positions.size()));
  // Widened so that each product is rounded once, on the way back to float: 100 times 0.01f comes
  // out as 1.0f.
  const double scale = PositionScale();
  return {static_cast<float>(v.x * scale), static_cast<float>(v.y * scale), static_cast<float>(v.z * scale)};
}

XSEQ XSEQ::Read(ByteReader& in) {
  XSEQ s;
  in.ReadU32();
  const auto reserved = in.ReadBytes(8);
  std::copy(reserved.begin(), reserved.end(), s.reserved.begin());
  s.boneName = in.ReadZString();
  const auto after = in.ReadBytes(kAfterNameSize);
  std::copy(after.begin(), after.end(), s.afterName.begin());
  // The count lies inside afterName, so it can be read only after the copy above.
  const uint16_t rotationCount = s.RotationCount();
  s.rotations.resize(in.RequireCount(rotationCount, 16, "XSEQ rotation values"));
  for (gfx::Quaternion& q : s.rotations) {
    q.x = in.ReadF32();
    q.y = in.ReadF32();
    q.z = in.ReadF32();
    q.w = in.ReadF32();
  }
  // The 2 steps over the count read next, giving the offset of the first index.
  const size_t rotationTable = in.Position() + 2;
  s.rotationIndices = Bytes(in, in.ReadU16());
  const uint16_t positionCount = in.ReadU16();
  s.positions.resize(in.RequireCount(positionCount, 6, "XSEQ position values"));
  for (Vector3DShort& p : s.positions) {
    p.x = in.ReadI16();
    p.y = in.ReadI16();
    p.z = in.ReadI16();
  }
  const size_t positionTable = in.Position() + 2;
  s.positionIndices = Bytes(in, in.ReadU16());
  // Checked after the last field is read, so a sequence that is cut short is reported as such
  // first.
  RequireIndexes(in, rotationTable, s.rotationIndices, s.rotations.size(), s.KeyCount(), "XSEQ rotation");
  RequireIndexes(in, positionTable, s.positionIndices, s.positions.size(), s.KeyCount(), "XSEQ position");
  return s;
}

AOBJ AOBJ::Read(ByteReader& in) {
  AOBJ o;
  o.name = in.ReadZString();
  o.reserved = in.ReadU32();
  while (!in.AtEnd()) {
    // Taken before the tag is read, so the error gives the tag's own offset.
    const size_t at = in.Position();
    const std::string tag = Tag(in);
    if (tag == "AMSK") {
      o.masks.push_back(AMSK::Read(in));
    } else if (tag == "XSEQ") {
      o.sequences.push_back(XSEQ::Read(in));
    } else {
      in.FailAt(at, "unknown chunk tag in AOBJ '" + o.name + "'");
    }
  }
  return o;
}

HLPR HLPR::Read(ByteReader& in) {
  HLPR h;
  while (!in.AtEnd()) {
    const size_t at = in.Position();
    const std::string tag = Tag(in);
    // Both tags have the same layout but go to separate lists, so the order between them is not
    // kept.
    if (tag == "TMEV" || tag == "MVEC") {
      const uint32_t n = in.ReadU32();
      (tag == "TMEV" ? h.TMEV : h.MVEC).push_back(Bytes(in, n));
    } else if (tag == "XALO") {
      in.ReadU32();
      const uint32_t a = in.ReadU32();
      h.XALO.push_back({a, in.ReadU32()});
    } else {
      in.FailAt(at, "unknown chunk tag in HLPR");
    }
  }
  return h;
}

}  // namespace Myrel::ContentManagement

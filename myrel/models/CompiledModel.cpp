/*
 * Turns a binary model into editable members and back, and hands its bones and helpers out as a
 * tree of frames. Load walks the bytes once, front to back, and SaveToBuffer writes the same
 * fields in the same order, so a change to one side needs its match in the other. Helper and bone
 * tables, vertices, indices and cloth payloads travel as sections, which do not carry their
 * unpacked size: the reader works it out from counts read earlier. Saving also rebuilds the name
 * offsets and block sizes kept in the members, so it changes the object.
 */
#include "myrel/models/CompiledModel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "myrel/codecs/LZO.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/models/XFileSafeString.h"

namespace Myrel::ContentManagement {

namespace {

// A section that opens with this 16-bit value holds its bytes as they are; otherwise it is an LZO
// chunk and the value is its length or the long-form marker.
constexpr uint16_t kStoredMarker = 0;
// Bytes of a packed chunk that its length field leaves out, just as it leaves out its own header.
// A short-form prefix of 100 therefore means 100 + 2 + 3 = 105 bytes in the file.
constexpr int32_t kTrailingBytes = 3;
// An LZO1X stream cannot unpack to more than about 255 bytes per byte (a run's length grows by
// 255 per extension byte), so a section whose counts call for more than this many bytes per
// packed byte is damaged; checking it first keeps a small file from asking for gigabytes.
constexpr uint64_t kMostUnpackedPerPackedByte = 256;
// The smallest stored sub-mesh: head, tail, two empty stored sections and a cloth count.
constexpr size_t kMinimumSubMeshSize = SUBM::kHeadSize + SUBM::kTailSize + 2 + 2 + 4;

std::span<const uint8_t> AsBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

uint32_t CRCOf(std::string_view name) { return NameCRCOfBytes(AsBytes(name)); }

// Names sort by their bytes taken as signed 8-bit values, a prefix before its extensions.
bool SignedByteLess(const std::string& a, const std::string& b) {
  // std::string's own order compares characters as unsigned, which differs for bytes from 0x80 up:
  // here 0xE9 counts as -23 and comes before 'A' (65).
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<signed char>(x) < static_cast<signed char>(y);
  });
}

// Gives the index of the first match, or -1, so among duplicates the earliest wins.
template <typename T>
int32_t IndexOf(const std::vector<T>& items, auto&& matches) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (matches(items[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

// Hashes the names one by one on each call, so the cost grows with the list. Two names with the
// same CRC cannot be told apart.
int32_t FindNameByCRC(const std::vector<std::string>& names, uint32_t crc) {
  return IndexOf(names, [crc](const std::string& name) { return CRCOf(name) == crc; });
}

// ---- packed sections ----

std::vector<uint8_t> ReadSection(ByteReader& in, uint64_t size, const std::string& what) {
  // The caller passes the unpacked size, since the section itself does not state it. In either
  // form the result holds exactly that many bytes and the reader ends just past the section. An
  // empty stored section still takes its two marker bytes.
  const size_t start = in.Position();
  in.Require(2, what);
  const uint16_t prefix = in.ReadU16();
  if (prefix == kStoredMarker) {
    if (size > in.Remaining()) {
      in.FailAt(start, what + ": the stored section of " + std::to_string(size) + " bytes runs past the end (" +
                           std::to_string(in.Remaining()) + " bytes left)");
    }
    const auto bytes = in.ReadBytes(static_cast<size_t>(size));
    return {bytes.begin(), bytes.end()};
  }
  // Widened to 64 bits so that the sum in either form cannot wrap before it is compared with the
  // bytes left.
  uint64_t chunkLength = uint64_t{prefix} + 2 + kTrailingBytes;
  if (prefix == LZO::kLongFormMarker) {
    if (in.Remaining() < 4) in.FailAt(start, what + ": the long-form section ends inside its length");
    chunkLength = uint64_t{in.ReadU32()} + 6 + kTrailingBytes;
  }
  // LZO gets the chunk together with its length header, so the reader goes back to the prefix;
  // chunkLength counts that header, and Remaining is then measured from the same place.
  in.Seek(start);
  if (chunkLength > in.Remaining()) {
    in.FailAt(start, what + ": the packed section of " + std::to_string(chunkLength) + " bytes runs past the end (" +
                         std::to_string(in.Remaining()) + " bytes left)");
  }
  // For a chunk of 40 bytes, 40 * 256 = 10240 is the largest size that passes. The second test
  // keeps size within the 32-bit count that DecompressChunk takes.
  if (size > chunkLength * kMostUnpackedPerPackedByte || size > std::numeric_limits<uint32_t>::max()) {
    in.FailAt(start, what + ": a packed section of " + std::to_string(chunkLength) + " bytes cannot unpack to the " +
                         std::to_string(size) + " bytes the counts call for");
  }
  const auto chunk = in.ReadBytes(static_cast<size_t>(chunkLength));
  std::vector<uint8_t> out(static_cast<size_t>(size));
  // Goes in as the room in out and comes back as the bytes produced, so a stream that ends early
  // is caught by the comparison below.
  uint32_t produced = static_cast<uint32_t>(size);
  try {
    LZO::DecompressChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), out.data(), &produced);
  } catch (const Error& e) {
    // The decoder's message does not say which part of the model failed, so the section's name and
    // start offset are added.
    in.FailAt(start, what + ": " + e.what());
  }
  if (produced != size) {
    in.FailAt(start, what + ": the section unpacks to " + std::to_string(produced) + " bytes, " + std::to_string(size) +
                         " expected");
  }
  return out;
}

void WriteSection(ByteWriter& out, std::span<const uint8_t> bytes, bool forceNoCompression = false,
                  bool forceDWORDLength = false) {
  // CompressSection returns the length as an int32_t; the margin of 64 leaves room for the
  // section's header bytes.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 64) {
    throw Error("compiled model: a section of " + std::to_string(bytes.size()) + " bytes is too large to store");
  }
  const auto size = static_cast<uint32_t>(bytes.size());
  // Large enough for both outcomes: the long-form header with worst-case packing, or the stored
  // marker followed by the raw bytes.
  std::vector<uint8_t> packed(6 + kTrailingBytes + LZO::WorstCaseCompressedSize(size) + 2);
  const int32_t length = CompiledModel::CompressSection(
      packed.data(), bytes.data(), size, static_cast<uint32_t>(packed.size()), forceNoCompression, forceDWORDLength);
  out.WriteBytes(std::span<const uint8_t>(packed.data(), static_cast<size_t>(length)));
}

template <typename Record>
std::vector<Record> ReadRecordSection(ByteReader& in, uint64_t count, const std::string& what) {
  // Multiplied in 64 bits, so a damaged 32-bit count cannot wrap to a small size. ReadSection
  // returns exactly this many bytes or fails, so the reserve below uses a count the data has borne
  // out.
  const std::vector<uint8_t> bytes = ReadSection(in, count * Record::kSize, what);
  ByteReader records(bytes, in.Source() + ", " + what);
  std::vector<Record> out;
  out.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) out.push_back(Record::Read(records));
  return out;
}

template <typename Record>
void WriteRecordSection(ByteWriter& out, const std::vector<Record>& records) {
  // The record count is not stored here: the caller must have written it earlier, because
  // ReadRecordSection needs it to size the section.
  ByteWriter bytes(records.size() * Record::kSize);
  for (const auto& record : records) record.Write(bytes);
  WriteSection(out, bytes.Data());
}

// ---- name blocks ----

struct HelperNames {
  std::vector<std::string> points;
  std::vector<std::string> dummies;
};

// Block layout: uint16 X (where the dummy names start), the point names, a zero byte, the dummy
// names, a zero byte. Each list's length is its number of zero bytes, less the one ending it.
HelperNames ParseHelperNameBlock(const std::vector<uint8_t>& block, const std::string& source) {
  ByteReader in(block, source);
  const uint16_t dummyStart = in.ReadU16();
  size_t zerosBefore = 0, zerosAfter = 0;
  // dummyStart just divides the zeros between the lists; the names are then read in sequence.
  // Points "ab" and dummies "c" give the offset 6, then 'a' 'b' 0 0 'c' 0 0: two zeros before
  // offset 6 and two after, so one name each. Counting zeros, rather than stopping at a double
  // zero, lets an empty name through as a name.
  for (size_t i = 2; i < block.size(); ++i) {
    if (block[i] != 0) continue;
    (i < dummyStart ? zerosBefore : zerosAfter)++;
  }
  HelperNames names;
  for (size_t i = 1; i < zerosBefore; ++i) names.points.push_back(in.ReadZString());
  // Steps over the zero that ends the point list, which would otherwise be read as an empty first
  // dummy name.
  in.Skip(1);
  for (size_t i = 1; i < zerosAfter; ++i) names.dummies.push_back(in.ReadZString());
  return names;
}

// Counts a name in full, including anything after a zero byte inside it, whereas PlaceName stops
// at that byte. The code that builds the blocks compares the two totals.
uint64_t NameListSize(const std::vector<std::string>& names) {
  uint64_t size = 0;
  for (const auto& name : names) size += name.size() + 1;
  return size;
}

// Places a name as the C string it becomes in the file: up to its first zero byte.
void PlaceName(ByteWriter& out, const std::string& name) { out.WriteZString(std::string_view(name.c_str())); }

std::vector<uint8_t> BuildHelperNameBlock(const std::vector<std::string>& points,
                                          const std::vector<std::string>& dummies) {
  // The 2 is the offset field and the 1 is the zero ending the point list, which is there even
  // without point names: the dummy names then start at 3.
  const uint64_t dummyStart = 2 + NameListSize(points) + 1;
  const uint64_t size = dummyStart + NameListSize(dummies) + 1;
  if (dummyStart > std::numeric_limits<uint16_t>::max()) {
    throw Error("compiled model: the helper point names take " + std::to_string(dummyStart - 3) +
                " bytes; the helper name block can only place the dummy names below offset 65536");
  }
  ByteWriter block(static_cast<size_t>(size));
  block.WriteU16(static_cast<uint16_t>(dummyStart));
  for (const auto& name : points) PlaceName(block, name);
  block.WriteU8(0);
  for (const auto& name : dummies) PlaceName(block, name);
  block.WriteU8(0);
  // A name with a zero byte inside is written short: 'a', 0, 'b' counts as 4 bytes but takes 2.
  // The mismatch stops the save rather than storing a shortened name.
  if (block.Position() != size) throw Error("Err, indexed, compressed, helper strings are gay");
  return block.Take();
}

std::vector<std::string> ParseBoneNames(const std::vector<uint8_t>& block, const std::vector<uint16_t>& offsets,
                                        uint32_t boneCount, const std::string& source) {
  // Bone 0 has no stored offset, as its name opens the block, so offsets needs boneCount - 1
  // entries and bone i uses entry i - 1. Names are found by seeking, not in sequence.
  ByteReader in(block, source);
  std::vector<std::string> names;
  names.reserve(boneCount);
  for (uint32_t i = 0; i < boneCount; ++i) {
    const size_t offset = i == 0 ? 0 : offsets[i - 1];
    // This also rejects an empty block for bone 0, since even an empty name needs its zero byte.
    if (offset >= block.size()) {
      in.FailAt(block.size(), "bone " + std::to_string(i) + "'s name starts at offset " + std::to_string(offset) +
                                  ", past the block's " + std::to_string(block.size()) + " bytes");
    }
    in.Seek(offset);
    names.push_back(in.ReadZString());
  }
  return names;
}

// ---- sub-meshes ----

SUBM_SUB_CHUNK_1 ReadGroup(ByteReader& in) {
  // Reads the fields that both kinds of group open with; ReadSubMesh carries on from here for a
  // skinned group's own fields.
  SUBM_SUB_CHUNK_1 group;
  group.primitiveCount = in.ReadU32();
  group.startIndex = in.ReadU32();
  group.primitiveType = in.ReadU16();
  const auto opaque = in.ReadBytes(group.opaqueE.size());
  std::copy(opaque.begin(), opaque.end(), group.opaqueE.begin());
  return group;
}

void WriteGroup(ByteWriter& out, const SUBM_SUB_CHUNK_1& group) {
  out.WriteU32(group.primitiveCount);
  out.WriteU32(group.startIndex);
  out.WriteU16(group.primitiveType);
  out.WriteBytes(group.opaqueE);
}

template <size_t N>
void ReadRaw(ByteReader& in, std::array<uint8_t, N>& out) {
  const auto bytes = in.ReadBytes(N);
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

CLTH ReadCloth(ByteReader& in, const std::string& what) {
  CLTH cloth;
  cloth.opaqueH = in.ReadU32();
  cloth.opaqueI = in.ReadU32();
  cloth.payloadSize = in.ReadU32();
  // Noted before the section is read, because the payload's reader starts again at zero and its
  // errors would otherwise give no place in the file.
  const uint64_t payloadOffset = in.AbsoluteOffset();
  const std::vector<uint8_t> payload = ReadSection(in, cloth.payloadSize, what + " payload");
  ByteReader payloadReader(payload, in.Source() + ", " + what + " payload at offset " + std::to_string(payloadOffset));
  cloth.ReadPayload(payloadReader);
  return cloth;
}

std::unique_ptr<SUBM> ReadSubMesh(ByteReader& in, const std::string& what) {
  auto subMesh = std::make_unique<SUBM>();
  SUBM& s = *subMesh;
  in.Require(SUBM::kHeadSize, what + " head");
  s.MaterialID = in.ReadU32();
  s.DestroyableMeshLevel = in.ReadU32();
  ReadRaw(in, s.opaqueFloats);
  const uint32_t plainGroupCount = in.ReadU32();
  const uint32_t skinnedGroupCount = in.ReadU32();
  s.vertexCount = in.ReadU32();
  s.faceCount = in.ReadU32();
  s.indexCount = in.ReadU32();
  s.vertexFormat = in.ReadU32();
  s.opaqueC = in.ReadU32();
  s.opaqueD = in.ReadU32();

  s.plainGroups.resize(in.RequireCount(plainGroupCount, SUBM_SUB_CHUNK_1::kSize, what + " groups"));
  for (auto& group : s.plainGroups) group = ReadGroup(in);
  // A skinned group is counted by its head alone, as its palette may be empty.
  s.skinnedGroups.resize(in.RequireCount(skinnedGroupCount, SUBM_SUB_CHUNK_2::kHeadSize, what + " skinned groups"));
  for (auto& group : s.skinnedGroups) {
    static_cast<SUBM_SUB_CHUNK_1&>(group) = ReadGroup(in);
    group.maxInfluences = in.ReadU16();
    group.opaqueF = in.ReadU8();
    // One byte gives the palette's length and each bone takes one byte, hence the limit of 255
    // that CheckSubMeshArrays applies when writing.
    const auto palette = in.ReadBytes(in.ReadU8());
    group.palette.assign(palette.begin(), palette.end());
  }

  in.Require(SUBM::kTailSize, what + " tail");
  for (float& v : s.positionScale) v = in.ReadF32();
  for (float& v : s.positionOffset) v = in.ReadF32();
  s.vertexStride = in.ReadU32();
  ReadRaw(in, s.opaqueG);

  // The sizes come from the counts in the head and the stride in the tail, so both must be read
  // before these sections. The sections are present even when they are empty.
  s.vertexData = ReadSection(in, s.VertexDataSize(), what + " vertices");
  const std::vector<uint8_t> indexBytes = ReadSection(in, s.IndexDataSize(), what + " indices");
  s.indices.resize(indexBytes.size() / 2);
  // Indices are copied in the host's byte order, as they are in WriteSubMesh. The test avoids
  // giving memcpy the null pointer an empty vector may have.
  if (!indexBytes.empty()) std::memcpy(s.indices.data(), indexBytes.data(), indexBytes.size());

  const uint32_t clothCount = in.ReadU32();
  // The least a cloth record can take is its head and the two marker bytes of an empty stored
  // section.
  in.RequireCount(clothCount, CLTH::kHeadSize + 2, what + " cloth records");
  for (uint32_t c = 0; c < clothCount; ++c) s.cloth.push_back(ReadCloth(in, what + " cloth " + std::to_string(c)));
  return subMesh;
}

// Runs before any byte of the sub-mesh is written. ReadSubMesh sizes the vertex and index sections
// from the counts and stride, so arrays of another length would be saved but could not be read
// back. The palette limit lets its length go into one byte uncut.
void CheckSubMeshArrays(const SUBM& s, size_t index) {
  const std::string what = "compiled model: sub-mesh " + std::to_string(index);
  if (s.vertexData.size() != s.VertexDataSize()) {
    throw Error(what + " holds " + std::to_string(s.vertexData.size()) + " vertex bytes, but its stride, count and " +
                "copies call for " + std::to_string(s.VertexDataSize()));
  }
  if (uint64_t{2} * s.indices.size() != s.IndexDataSize()) {
    throw Error(what + " holds " + std::to_string(s.indices.size()) + " indices, but its count and copies call for " +
                std::to_string(s.IndexDataSize() / 2));
  }
  for (size_t g = 0; g < s.skinnedGroups.size(); ++g) {
    if (s.skinnedGroups[g].palette.size() > std::numeric_limits<uint8_t>::max()) {
      throw Error(what + ": skinned group " + std::to_string(g) + " has a palette of " +
                  std::to_string(s.skinnedGroups[g].palette.size()) + " bones; at most 255 can be stored");
    }
  }
}

// The sub-mesh is not const because each cloth's payloadSize is refreshed on the way out.
void WriteSubMesh(ByteWriter& out, SUBM& s, size_t index) {
  CheckSubMeshArrays(s, index);
  out.WriteU32(s.MaterialID);
  out.WriteU32(s.DestroyableMeshLevel);
  out.WriteBytes(s.opaqueFloats);
  out.WriteU32(static_cast<uint32_t>(s.plainGroups.size()));
  out.WriteU32(static_cast<uint32_t>(s.skinnedGroups.size()));
  for (uint32_t v : {s.vertexCount, s.faceCount, s.indexCount, s.vertexFormat, s.opaqueC, s.opaqueD}) out.WriteU32(v);
  for (const auto& group : s.plainGroups) WriteGroup(out, group);
  for (const auto& group : s.skinnedGroups) {
    WriteGroup(out, group);
    out.WriteU16(group.maxInfluences);
    out.WriteU8(group.opaqueF);
    out.WriteU8(static_cast<uint8_t>(group.palette.size()));
    out.WriteBytes(group.palette);
  }
  for (float v : s.positionScale) out.WriteF32(v);
  for (float v : s.positionOffset) out.WriteF32(v);
  out.WriteU32(s.vertexStride);
  out.WriteBytes(s.opaqueG);

  // A single copy of the vertices of a mesh with several skinned groups goes in the long form.
  const bool forceDWORDLength = s.DestroyableMeshLevel == 0 && s.skinnedGroups.size() > 1;
  WriteSection(out, s.vertexData, false, forceDWORDLength);
  WriteSection(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.indices.data()), 2 * s.indices.size()));

  out.WriteU32(static_cast<uint32_t>(s.cloth.size()));
  for (auto& cloth : s.cloth) {
    // Serialized first because its unpacked size is written ahead of it, and after an edit the
    // size that was loaded may no longer match.
    const std::vector<uint8_t> payload = cloth.SerializePayload();
    cloth.payloadSize = static_cast<uint32_t>(payload.size());
    out.WriteU32(cloth.opaqueH);
    out.WriteU32(cloth.opaqueI);
    out.WriteU32(cloth.payloadSize);
    WriteSection(out, payload);
  }
}

// Guards the casts to 16 bits in the header, where 65536 helpers would be written as 0.
void RequireFits16(size_t count, const char* what) {
  if (count > std::numeric_limits<uint16_t>::max()) {
    throw Error(std::string("compiled model: ") + std::to_string(count) + " " + what + "; at most 65535 can be stored");
  }
}

}  // namespace

// ---- loading ----

CompiledModel::CompiledModel(const uint8_t* data, uint32_t* length) {
  // The length goes in as the bytes available and comes back as the bytes the model took. If
  // loading throws, it keeps its old value.
  Load({data, *length}, "compiled model", 0);
  *length = m_BytesConsumed;
}

CompiledModel::CompiledModel(std::span<const uint8_t> data, std::string source, uint64_t baseOffset) {
  Load(data, std::move(source), baseOffset);
}

void CompiledModel::Load(std::span<const uint8_t> data, std::string source, uint64_t baseOffset) {
  // Runs from the constructors on members that are still empty, so the appends below start from
  // nothing. A failure throws, and no half-loaded model results.
  ByteReader in(data, source, baseOffset);
  modelName = in.ReadZString();

  in.Require(kHeaderSize, "the model header");
  isSkinned = in.ReadU8();
  ReadRaw(in, opaque0);
  for (float& v : boundsMin) v = in.ReadF32();
  for (float& v : boundsMax) v = in.ReadF32();
  const uint16_t helperPointCount = in.ReadU16();
  const uint16_t helperDummyCount = in.ReadU16();
  helperNameBlockSize = in.ReadU32();
  ReadRaw(in, opaque1);

  // A zero count means there is no section at all, not an empty one; SaveToBuffer leaves it out
  // likewise.
  if (helperPointCount > 0) helperPoints = ReadRecordSection<HPNT>(in, helperPointCount, "helper points");
  if (helperDummyCount > 0) helperDummies = ReadRecordSection<HDMY>(in, helperDummyCount, "helper dummies");
  if (helperNameBlockSize > 0) {
    const auto block = ReadSection(in, helperNameBlockSize, "helper name block");
    // The block must at least hold the 16-bit offset it opens with.
    if (block.size() < 2) in.Fail("the helper name block of " + std::to_string(block.size()) + " bytes has no offset");
    HelperNames names = ParseHelperNameBlock(block, source + ", helper name block");
    helperPointNames = std::move(names.points);
    helperDummyNames = std::move(names.dummies);
  }

  in.Require(kCountsSize, "the counts block");
  const uint32_t materialCount = in.ReadU32();
  const uint32_t subMeshCount = in.ReadU32();
  const uint32_t boneCount = in.ReadU32();
  boneNameBlockSize = in.ReadU32();
  ReadRaw(in, opaque2);

  if (boneCount > 0) {
    // The first name starts at 0 and is not listed: "root", "arm" and "hand" give the offsets 5
    // and 9 in a block of 14 bytes. A single bone still has this section, with no offsets in it.
    // The subtraction cannot wrap inside this branch.
    const auto table = ReadSection(in, uint64_t{2} * (boneCount - 1), "bone name offsets");
    boneNameOffsets.resize(table.size() / 2);
    if (!table.empty()) std::memcpy(boneNameOffsets.data(), table.data(), table.size());
    const auto block = ReadSection(in, boneNameBlockSize, "bone name block");
    boneSubChunk1 = ReadRecordSection<BONE_SUB_CHUNK_1>(in, boneCount, "bone records 1");
    boneSubChunk2 = ReadRecordSection<BONE_SUB_CHUNK_2>(in, boneCount, "bone records 2");
    boneSubChunk3 = ReadRecordSection<BONE_SUB_CHUNK_3>(in, boneCount, "bone records 3");
    // Names are parsed once the records have shown that boneCount bones are really there: names
    // may share bytes, so the name block alone does not bound the count.
    boneNames = ParseBoneNames(block, boneNameOffsets, boneCount, source + ", bone name block");
  }

  // These bytes stand between bones and materials whether or not there are bones.
  ReadRaw(in, opaque3);

  m_Materials.reserve(in.RequireCount(materialCount, MTRL::kMinimumSize, "materials"));
  for (uint32_t i = 0; i < materialCount; ++i) m_Materials.push_back(MTRL::Read(in));
  m_SubMeshes.reserve(in.RequireCount(subMeshCount, kMinimumSubMeshSize, "sub-meshes"));
  for (uint32_t i = 0; i < subMeshCount; ++i) m_SubMeshes.push_back(ReadSubMesh(in, "sub-mesh " + std::to_string(i)));

  // Data left after the last sub-mesh is not an error; this records where the model ended.
  m_BytesConsumed = static_cast<uint32_t>(in.Position());
}

// ---- writing ----

void CompiledModel::SaveToBuffer(uint8_t* data, int32_t* length) {
  // The whole model is built first, so when the room is too small neither data nor length has been
  // touched, though the members that saving rebuilds have been.
  const std::vector<uint8_t> bytes = SaveToBuffer();
  // The negative test comes first because the cast would turn such a length into a huge room.
  if (*length < 0 || bytes.size() > static_cast<uint32_t>(*length)) {
    throw Error("compiled model \"" + modelName + "\": " + std::to_string(bytes.size()) +
                " bytes do not fit the room of " + std::to_string(*length) + " bytes");
  }
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  *length = static_cast<int32_t>(bytes.size());
}

std::vector<uint8_t> CompiledModel::SaveToBuffer() {
  // The name is stored up to its ending zero, so a zero inside it would make Load take the rest of
  // the name for the header.
  if (modelName.find('\0') != std::string::npos) {
    throw Error("compiled model: the model name holds a zero byte and cannot be stored");
  }
  RequireFits16(helperPoints.size(), "helper points");
  RequireFits16(helperDummies.size(), "helper dummies");
  const size_t boneCount = boneSubChunk1.size();
  // A bone is spread over these arrays at one index, and the file holds a single count for all of
  // them.
  if (boneSubChunk2.size() != boneCount || boneSubChunk3.size() != boneCount || boneNames.size() != boneCount) {
    throw Error("compiled model: the bone arrays disagree (" + std::to_string(boneNames.size()) + " names, " +
                std::to_string(boneSubChunk1.size()) + ", " + std::to_string(boneSubChunk2.size()) + " and " +
                std::to_string(boneSubChunk3.size()) + " records)");
  }

  ByteWriter out;
  out.WriteZString(modelName);

  // Rebuilt from the current names before the header that carries it is written. It stays 0, and
  // no section follows, when both name lists are empty.
  helperNameBlockSize = 0;
  std::vector<uint8_t> helperNameBlock;
  if (!helperPointNames.empty() || !helperDummyNames.empty()) {
    helperNameBlock = BuildHelperNameBlock(helperPointNames, helperDummyNames);
    helperNameBlockSize = static_cast<uint32_t>(helperNameBlock.size());
  }

  out.WriteU8(isSkinned);
  out.WriteBytes(opaque0);
  for (float v : boundsMin) out.WriteF32(v);
  for (float v : boundsMax) out.WriteF32(v);
  out.WriteU16(static_cast<uint16_t>(helperPoints.size()));
  out.WriteU16(static_cast<uint16_t>(helperDummies.size()));
  out.WriteU32(helperNameBlockSize);
  out.WriteBytes(opaque1);

  if (!helperPoints.empty()) WriteRecordSection(out, helperPoints);
  if (!helperDummies.empty()) WriteRecordSection(out, helperDummies);
  if (!helperNameBlock.empty()) WriteSection(out, helperNameBlock);

  std::vector<uint8_t> boneNameBlock;
  // Done ahead of the counts block, which holds this block's size. Without bones the size already
  // held is written as it is; Load reads it but then expects no bone sections.
  if (boneCount > 0) {
    boneNameOffsets.clear();
    ByteWriter block;
    // Each name gets bytes of its own even if the loaded block shared them, so the offsets can
    // differ from those that were read.
    for (size_t i = 0; i < boneCount; ++i) {
      if (i > 0) {
        // Just the start of a name has to fit in 16 bits; the last name may run past 65535.
        if (block.Position() > std::numeric_limits<uint16_t>::max()) {
          throw Error("compiled model: bone " + std::to_string(i) + "'s name would start at offset " +
                      std::to_string(block.Position()) + " of the bone name block; names must start below 65536");
        }
        boneNameOffsets.push_back(static_cast<uint16_t>(block.Position()));
      }
      PlaceName(block, boneNames[i]);
    }
    // As in the helper block, this fails when a name holds a zero byte.
    if (block.Position() != NameListSize(boneNames)) throw Error("bone index gayness");
    boneNameBlock = block.Take();
    boneNameBlockSize = static_cast<uint32_t>(boneNameBlock.size());
  }

  out.WriteU32(static_cast<uint32_t>(m_Materials.size()));
  out.WriteU32(static_cast<uint32_t>(m_SubMeshes.size()));
  out.WriteU32(static_cast<uint32_t>(boneCount));
  out.WriteU32(boneNameBlockSize);
  out.WriteBytes(opaque2);

  if (boneCount > 0) {
    // The offset table is written in stored form whatever its size, though ReadSection would
    // accept either form. With one bone it is just the two marker bytes.
    WriteSection(
        out,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(boneNameOffsets.data()), 2 * boneNameOffsets.size()),
        true, false);
    WriteSection(out, boneNameBlock);
    WriteRecordSection(out, boneSubChunk1);
    WriteRecordSection(out, boneSubChunk2);
    WriteRecordSection(out, boneSubChunk3);
  }

  out.WriteBytes(opaque3);
  for (const auto& material : m_Materials) material.Write(out);
  for (size_t i = 0; i < m_SubMeshes.size(); ++i) WriteSubMesh(out, *m_SubMeshes[i], i);

  // The other overload reports the length as an int32_t, which could not describe a larger result.
  if (out.Position() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw Error("compiled model: " + std::to_string(out.Position()) + " bytes are more than one model can hold");
  }
  return out.Take();
}

// ---- sections ----

int32_t CompiledModel::DecompressSection(uint8_t* dest, const uint8_t* src, uint32_t srcLength, uint32_t size) {
  // Returns how many bytes of src the section took. dest must have room for size bytes and is
  // written after the whole section has been unpacked, so a failure leaves it alone.
  ByteReader in({src, srcLength}, "packed section");
  const std::vector<uint8_t> bytes = ReadSection(in, size, "section");
  if (!bytes.empty()) std::memcpy(dest, bytes.data(), bytes.size());
  return static_cast<int32_t>(in.Position());
}

int32_t CompiledModel::CompressSection(uint8_t* dest, const uint8_t* src, uint32_t size, uint32_t destlen,
                                       bool forceNoCompression, bool forceDWORDLength) {
  // The length is returned as an int32_t, so that limit applies beside the room in dest.
  const auto fits = [&](uint64_t needed) {
    if (needed > destlen || needed > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      throw Error("compiled model: a section of " + std::to_string(needed) + " bytes does not fit the " +
                  std::to_string(destlen) + " bytes of room");
    }
  };
  // Inputs shorter than kTrailingBytes go straight to the stored form; the subtraction in the
  // buffer size below would wrap for them.
  if (size >= static_cast<uint32_t>(kTrailingBytes) && !forceNoCompression) {
    // Packing goes to a separate buffer, so dest needs room just for the form that is chosen.
    std::vector<uint8_t> chunk(6 + kTrailingBytes + LZO::WorstCaseCompressedSize(size - kTrailingBytes));
    uint32_t chunkLength = static_cast<uint32_t>(chunk.size());
    LZO::CompressChunk(src, size, chunk.data(), &chunkLength, kTrailingBytes, forceDWORDLength);
    // Packing must save space: 1000 bytes that pack to 1000 are stored in 1002 instead. This holds
    // with forceDWORDLength set too, which then has no effect.
    if (chunkLength < size) {
      fits(chunkLength);
      std::memcpy(dest, chunk.data(), chunkLength);
      return static_cast<int32_t>(chunkLength);
    }
  }
  fits(uint64_t{size} + 2);
  dest[0] = 0;
  dest[1] = 0;
  if (size > 0) std::memcpy(dest + 2, src, size);
  return static_cast<int32_t>(size + 2);
}

// ---- materials and sub-meshes ----

MTRL* CompiledModel::GetMaterialFromID(uint32_t id) {
  // The pointer leads into the vector, so adding, removing or clearing materials can leave it
  // dangling.
  const int32_t i = IndexOf(m_Materials, [id](const MTRL& m) { return m.ID == id; });
  return i < 0 ? nullptr : &m_Materials[static_cast<size_t>(i)];
}

MTRL* CompiledModel::AddMaterial(uint32_t id) {
  // An ID already in use gives null and changes nothing, the generation included. Load applies no
  // such test, so a loaded model may hold duplicates.
  if (GetMaterialFromID(id) != nullptr) return nullptr;
  MTRL material;
  material.ID = id;
  m_Materials.push_back(std::move(material));
  ++m_MaterialGeneration;
  return &m_Materials.back();
}

void CompiledModel::RemoveMaterial(uint32_t id) {
  // Takes out the last material with this ID, whereas GetMaterialFromID finds the first. A reverse
  // iterator's base lies one past its element, so the erase below steps once more: for a match at
  // index 2, last.base() is 3 and next(last).base() is 2.
  const auto last = std::find_if(m_Materials.rbegin(), m_Materials.rend(), [id](const MTRL& m) { return m.ID == id; });
  if (last == m_Materials.rend()) return;
  m_Materials.erase(std::next(last).base());
  ++m_MaterialGeneration;
}

void CompiledModel::ClearMaterials() {
  m_Materials.clear();
  ++m_MaterialGeneration;
}

SUBM& CompiledModel::AddSubMesh() {
  // Each sub-mesh has its own allocation, so the returned reference survives further additions and
  // lasts until that sub-mesh is destroyed.
  m_SubMeshes.push_back(std::make_unique<SUBM>());
  ++m_SubMeshGeneration;
  return *m_SubMeshes.back();
}

void CompiledModel::ClearSubMeshes() {
  m_SubMeshes.clear();
  ++m_SubMeshGeneration;
}

// ---- helpers and bones ----

void CompiledModel::ClearHelpers() {
  helperPoints.clear();
  helperDummies.clear();
  helperPointNames.clear();
  helperDummyNames.clear();
}

// The parallel bone arrays are cleared together, since SaveToBuffer refuses arrays of different
// lengths.
void CompiledModel::ClearBones() {
  boneNames.clear();
  boneSubChunk1.clear();
  boneSubChunk2.clear();
  boneSubChunk3.clear();
  boneNameOffsets.clear();
}

// Adds to each parallel array at the same index and returns that index. Bones are not sorted as
// helpers are, because parentIndex and parentBone refer to them by position. Only the CRC is
// filled in; the rest of the records is left for the caller to set.
int32_t CompiledModel::AddBone(std::string_view bonename) {
  BONE_SUB_CHUNK_1 first;
  first.nameCrc = CRCOf(bonename);
  boneSubChunk1.push_back(first);
  boneSubChunk2.emplace_back();
  boneSubChunk3.emplace_back();
  boneNames.emplace_back(bonename);
  return static_cast<int32_t>(boneSubChunk1.size() - 1);
}

// Searches the CRCs kept in the records, while FindBoneString hashes the names; the two agree as
// long as records and names match.
int32_t CompiledModel::FindBone(uint32_t crc) const {
  return IndexOf(boneSubChunk1, [crc](const BONE_SUB_CHUNK_1& b) { return b.nameCrc == crc; });
}

int32_t CompiledModel::FindHPNTString(uint32_t crc) const { return FindNameByCRC(helperPointNames, crc); }
int32_t CompiledModel::FindHDMYString(uint32_t crc) const { return FindNameByCRC(helperDummyNames, crc); }
int32_t CompiledModel::FindBoneString(uint32_t crc) const { return FindNameByCRC(boneNames, crc); }

namespace {

uint32_t AddSortedName(std::vector<std::string>& names, std::string_view name) {
  // Adds the name even if it is already listed; AddHPNT and AddHDMY test for that first. The
  // argument must not view a string of this same list, since the append and sort move those
  // strings before the CRC is taken.
  names.emplace_back(name);
  std::stable_sort(names.begin(), names.end(), SignedByteLess);
  return CRCOf(name);
}

// Appends a zero-filled record with this CRC, sorts by CRC (stably) and returns the new record,
// which stays behind any records of the same CRC.
template <typename Record>
Record& AddSortedRecord(std::vector<Record>& records, uint32_t crc) {
  Record record;
  record.nameCrc = crc;
  records.push_back(record);
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.nameCrc < b.nameCrc; });
  // After adding 5 to 3, 5, 9 the order is 3, 5, 5, 9; upper_bound points at 9, and the record
  // before it is the new one.
  const auto after = std::upper_bound(records.begin(), records.end(), crc,
                                      [](uint32_t key, const Record& r) { return key < r.nameCrc; });
  return *std::prev(after);
}

}  // namespace

uint32_t CompiledModel::AddHPNTString(std::string_view name) { return AddSortedName(helperPointNames, name); }
uint32_t CompiledModel::AddHDMYString(std::string_view name) { return AddSortedName(helperDummyNames, name); }

// Points of the same name share one entry in the name list, but each call adds a record. The
// reference lasts until helperPoints next changes, because sorting moves the records.
HPNT& CompiledModel::AddHPNT(std::string_view name) {
  const uint32_t crc = CRCOf(name);
  if (FindHPNTString(crc) < 0) AddHPNTString(name);
  return AddSortedRecord(helperPoints, crc);
}

HDMY& CompiledModel::AddHDMY(std::string_view name) {
  const uint32_t crc = CRCOf(name);
  if (FindHDMYString(crc) < 0) AddHDMYString(name);
  return AddSortedRecord(helperDummies, crc);
}

// Sizes and offsets that saving rebuilds are compared as well, so models with equal names can
// differ if just one has been saved since an edit. Sub-meshes are compared by content, not by
// pointer.
bool CompiledModel::operator==(const CompiledModel& o) const {
  const auto sameSubMeshes = [&] {
    return std::equal(m_SubMeshes.begin(), m_SubMeshes.end(), o.m_SubMeshes.begin(), o.m_SubMeshes.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
  };
  return modelName == o.modelName && isSkinned == o.isSkinned && opaque0 == o.opaque0 &&
         std::equal(boundsMin, boundsMin + 3, o.boundsMin) && std::equal(boundsMax, boundsMax + 3, o.boundsMax) &&
         helperNameBlockSize == o.helperNameBlockSize && opaque1 == o.opaque1 && helperPoints == o.helperPoints &&
         helperDummies == o.helperDummies && helperPointNames == o.helperPointNames &&
         helperDummyNames == o.helperDummyNames && boneNameBlockSize == o.boneNameBlockSize && opaque2 == o.opaque2 &&
         boneNameOffsets == o.boneNameOffsets && boneNames == o.boneNames && boneSubChunk1 == o.boneSubChunk1 &&
         boneSubChunk2 == o.boneSubChunk2 && boneSubChunk3 == o.boneSubChunk3 && opaque3 == o.opaque3 &&
         m_Materials == o.m_Materials && sameSubMeshes();
}

namespace {

// The inverse of a parent's combined matrix; a singular one (a bone scaled to nothing) leaves the
// helper in model space.
gfx::Matrix InverseOrIdentity(const gfx::Matrix& m) { return gfx::MatrixInverse(m).value_or(gfx::MatrixIdentity()); }

// A CRC with no matching name gives the prefix followed by NAME_NOT_FOUND instead of an error, so
// the helper still gets its frame.
std::string HelperFrameName(const char* prefix, const std::vector<std::string>& names, int32_t index) {
  const std::string name = index < 0 ? "NAME_NOT_FOUND" : names[static_cast<size_t>(index)];
  return CodePage::ToUtf8(CopyXFileSafeString(prefix + name));
}

// Appends `frame` after the last frame of the chain starting at `first`.
void Chain(std::unique_ptr<D3DXEXTENDEDFRAME>& first, std::unique_ptr<gfx::Frame> frame) {
  // GetHelpers returns null for a bone without helpers, so a null frame is passed over.
  if (!frame) return;
  if (!first) {
    // The cast is unchecked, so the frame that starts a chain must really be a D3DXEXTENDEDFRAME,
    // as it is in the calls below.
    first.reset(static_cast<D3DXEXTENDEDFRAME*>(frame.release()));
  } else {
    first->AppendSibling(std::move(frame));
  }
}

}  // namespace

std::unique_ptr<D3DXEXTENDEDFRAME> CompiledModel::GetHelpers(int32_t bonenum,
                                                             const gfx::Matrix& parentTransform) const {
  // Helper matrices are in model space but a frame's matrix is relative to its parent, so the
  // parent's combined matrix is undone: with the parent moved by 10 along x and the helper at 12,
  // the frame gets 2.
  const gfx::Matrix inverse = InverseOrIdentity(parentTransform);
  std::unique_ptr<D3DXEXTENDEDFRAME> first;
  for (const HDMY& d : helperDummies) {
    if (d.parentBone != bonenum) continue;
    Chain(first,
          std::make_unique<D3DXEXTENDEDFRAME>(HelperFrameName("HDMY_", helperDummyNames, FindHDMYString(d.nameCrc)),
                                              gfx::MatrixMultiply(d.GetMatrix(), inverse)));
  }
  for (const HPNT& p : helperPoints) {
    if (p.parentBone != bonenum) continue;
    Chain(first,
          std::make_unique<D3DXEXTENDEDFRAME>(HelperFrameName("HPNT_", helperPointNames, FindHPNTString(p.nameCrc)),
                                              gfx::MatrixMultiply(p.GetMatrix(), inverse)));
  }
  return first;
}

std::unique_ptr<D3DXEXTENDEDFRAME> CompiledModel::CreateBoneHeirarchy(int32_t bonenum,
                                                                      const gfx::Matrix& parentTransform) const {
  // BoneFrames uses the number as an index without a test, so it is checked here, before the
  // recursion starts.
  if (bonenum < 0 || static_cast<uint32_t>(bonenum) >= BoneCount()) {
    throw std::out_of_range("bone " + std::to_string(bonenum) + " of " + std::to_string(BoneCount()));
  }
  std::vector<bool> placed(BoneCount(), false);
  return BoneFrames(bonenum, parentTransform, placed);
}

std::unique_ptr<D3DXEXTENDEDFRAME> CompiledModel::BoneFrames(int32_t bonenum, const gfx::Matrix& parentTransform,
                                                             std::vector<bool>& placed) const {
  const auto b = static_cast<size_t>(bonenum);
  // Marked before the children are visited, and the vector is shared by the whole recursion. A
  // bone that is its own parent, or a loop of bones, therefore ends instead of recursing without
  // limit, and each bone appears at most once.
  placed[b] = true;
  const std::string name = b < boneNames.size() ? boneNames[b] : std::string();
  auto frame =
      std::make_unique<D3DXEXTENDEDFRAME>(CodePage::ToUtf8(CopyXFileSafeString(name)), boneSubChunk2[b].GetMatrix());
  // The bone's own matrix is relative to its parent; this product is what its child bones and
  // helpers are placed against.
  const gfx::Matrix combined = gfx::MatrixMultiply(frame->TransformationMatrix, parentTransform);
  // This frame comes first among the children of each bone, so the chain is never empty; child
  // bones follow in index order, then dummies, then points.
  std::unique_ptr<D3DXEXTENDEDFRAME> children =
      std::make_unique<D3DXEXTENDEDFRAME>("BONE_OFFSET_MATRIX", boneSubChunk1[b].GetMatrix());
  for (uint32_t i = 0; i < BoneCount(); ++i) {
    if (boneSubChunk1[i].parentIndex == bonenum && !placed[i]) {
      Chain(children, BoneFrames(static_cast<int32_t>(i), combined, placed));
    }
  }
  Chain(children, GetHelpers(bonenum, combined));
  frame->pFrameFirstChild = std::move(children);
  return frame;
}

}  // namespace Myrel::ContentManagement

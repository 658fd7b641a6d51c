/*
 * Parses a model's sub-header, writes it back and cuts the model data into LODs. The constructor
 * checks each count against the bytes that are left before it sizes a list by it. Writing keeps
 * the uninterpreted bytes and the first LOD value but computes the later values anew, so a round
 * trip may change those. LODRanges turns the sizes into offsets and gives the last LOD whatever
 * remains.
 */
#include "myrel/models/ModelSubHeader.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {
// The float constants of the LOD value series, as doubles.
constexpr double kRatio = 2.6666667461395264;
constexpr double kStep = 0.005625000223517418;
constexpr double kBase = 0.019375000149011612;
}  // namespace

ModelSubHeader::ModelSubHeader(std::span<const uint8_t> data, std::string source) {
  ByteReader in(data, std::move(source));
  in.Require(kHeadSize, "the model sub-header");
  const auto head = in.ReadBytes(opaqueHead.size());
  std::copy(head.begin(), head.end(), opaqueHead.begin());
  const uint32_t lodSizeCount = in.ReadU32();
  // Each LOD needs 8 bytes, 4 for its size and 4 for its value. Checking first means that a count
  // such as 0xFFFFFFFF raises an error instead of asking for a huge list.
  lodSizes.resize(in.RequireCount(lodSizeCount, 8, "LOD sizes and values"));
  for (auto& size : lodSizes) size = in.ReadU32();
  // With no LOD sizes the first value is read from where the texture count lies, and dropped.
  const size_t valuesAt = in.Position();
  in.Require(4, "the first LOD value or texture count");
  const auto value0 = in.ReadBytes(4);
  std::copy(value0.begin(), value0.end(), lodValue0.begin());
  // Skips all N values, not just the one read. With N = 3 that is 12 bytes; with N = 0 it steps
  // back, so that the same four bytes are read again as the texture count.
  in.Seek(valuesAt + 4 * size_t{lodSizeCount});
  const uint32_t textureIdCount = in.ReadU32();
  textureIds.resize(in.RequireCount(textureIdCount, 4, "texture IDs"));
  for (auto& id : textureIds) id = in.ReadU32();
  const auto rest = in.ReadBytes(in.Remaining());
  trailingBytes.assign(rest.begin(), rest.end());
}

size_t ModelSubHeader::Size() const {
  return kHeadSize + 8 * lodSizes.size() + 4 + 4 * textureIds.size() + trailingBytes.size();
}

uint32_t ModelSubHeader::RegeneratedLODValue(uint32_t k) {
  // Computed in double and rounded to float once at the end, as the exact bits matter. For k = 1
  // the power is 1 and the value 0.025; for k = 2 it is 0.015 + 0.019375 = 0.034375.
  const double value = std::pow(kRatio, static_cast<double>(k) - 1.0) * kStep + kBase;
  return std::bit_cast<uint32_t>(static_cast<float>(value));
}

std::vector<uint8_t> ModelSubHeader::WriteToBuffer() const {
  ByteWriter out(Size());
  out.WriteBytes(opaqueHead);
  out.WriteU32(LODSizeCount());
  for (uint32_t size : lodSizes) out.WriteU32(size);
  if (!lodSizes.empty()) {
    out.WriteBytes(lodValue0);
    for (uint32_t k = 1; k < lodSizes.size(); ++k) out.WriteU32(RegeneratedLODValue(k));
  }
  out.WriteU32(TextureIdCount());
  for (uint32_t id : textureIds) out.WriteU32(id);
  out.WriteBytes(trailingBytes);
  return out.Take();
}

void ModelSubHeader::WriteToBuffer(uint8_t* data, uint32_t* length) const {
  const std::vector<uint8_t> bytes = WriteToBuffer();
  // Checked before anything is copied, so on failure both the buffer and *length stay as they
  // were.
  if (bytes.size() > *length) {
    throw Error("model sub-header: " + std::to_string(bytes.size()) + " bytes do not fit the room of " +
                std::to_string(*length) + " bytes");
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *length = static_cast<uint32_t>(bytes.size());
}

std::vector<std::array<uint32_t, 2>> ModelSubHeader::LODRanges(uint64_t dataLength, const std::string& source) const {
  std::vector<std::array<uint32_t, 2>> ranges;
  uint64_t offset = 0;
  for (size_t i = 0; i < lodSizes.size(); ++i) {
    // The offset never exceeds dataLength here, so the subtraction cannot wrap, whereas adding the
    // size in 32 bits could.
    if (lodSizes[i] > dataLength - offset) {
      throw FormatError(source, offset,
                        "LOD " + std::to_string(i) + " of " + std::to_string(lodSizes[i]) +
                            " bytes runs past the end of the model data (" + std::to_string(dataLength) + " bytes)");
    }
    ranges.push_back({static_cast<uint32_t>(offset), lodSizes[i]});
    offset += lodSizes[i];
  }
  // Has to come before the casts below, which would cut a longer length to 32 bits.
  if (dataLength > UINT32_MAX) throw FormatError(source, 0, "model data over 4 GiB");
  ranges.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(dataLength - offset)});
  return ranges;
}

}  // namespace Myrel::ContentManagement

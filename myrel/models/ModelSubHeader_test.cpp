/*
 * Checks parsing and writing of the model sub-header against bytes laid out by hand in
 * SubHeaderBytes. Most tests read such bytes and compare what is written back, which shows which
 * parts survive and which are regenerated. The rest cover short input, a buffer that is too small
 * and the cutting of data into LODs.
 */
#include "myrel/models/ModelSubHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// A sub-header: the 44 opaque bytes (counting up), N, the sizes, the values, the texture list.
Bytes SubHeaderBytes(const std::vector<uint32_t>& sizes, const std::vector<uint32_t>& values,
                     const std::vector<uint32_t>& textures) {
  // The values are written as given, without a count of their own, so a caller has to pass as many
  // values as sizes to get a well-formed sub-header.
  ByteWriter out;
  for (uint8_t i = 0; i < 44; ++i) out.WriteU8(i);
  out.WriteU32(static_cast<uint32_t>(sizes.size()));
  for (uint32_t v : sizes) out.WriteU32(v);
  for (uint32_t v : values) out.WriteU32(v);
  out.WriteU32(static_cast<uint32_t>(textures.size()));
  for (uint32_t v : textures) out.WriteU32(v);
  return out.Take();
}

TEST(ModelSubHeader, NoLODSizesMeansOneLODAndNoValues) {
  const Bytes bytes = SubHeaderBytes({}, {}, {7, 9});
  // 44 opaque bytes, 4 for N, 4 for the texture count and 2 * 4 for the IDs.
  ASSERT_EQ(bytes.size(), 60u);
  const ModelSubHeader header(bytes);
  EXPECT_EQ(header.LODCount(), 1u);
  EXPECT_THAT(header.textureIds, ElementsAre(7, 9));
  EXPECT_THAT(header.lodValue0, ElementsAre(2, 0, 0, 0)) << "the texture count's bytes";
  EXPECT_EQ(header.WriteToBuffer(), bytes);
  EXPECT_EQ(header.Size(), 60u);
  EXPECT_EQ(header.opaqueHead[43], 43);
}

TEST(ModelSubHeader, OneLODSizeIsWrittenBackUnchanged) {
  // The value is not one that RegeneratedLODValue yields, so equal bytes prove that the first
  // value is kept.
  const Bytes bytes = SubHeaderBytes({1000}, {0xDEADBEEF}, {5});
  const ModelSubHeader header(bytes);
  EXPECT_EQ(header.LODCount(), 2u);
  EXPECT_EQ(header.WriteToBuffer(), bytes);
}

TEST(ModelSubHeader, LaterLODValuesAreRegenerated) {
  const ModelSubHeader header(SubHeaderBytes({10, 20, 30}, {0x11111111, 0x22222222, 0x33333333}, {}));
  EXPECT_EQ(header.WriteToBuffer(), SubHeaderBytes({10, 20, 30}, {0x11111111, 0x3CCCCCCD, 0x3D0CCCCD}, {}));
  const uint32_t expected[] = {0x3CCCCCCD, 0x3D0CCCCD, 0x3D733334, 0x3E011112, 0x3E9B8E3A};
  for (uint32_t k = 1; k <= 5; ++k) EXPECT_EQ(ModelSubHeader::RegeneratedLODValue(k), expected[k - 1]) << k;
}

TEST(ModelSubHeader, ShortSubHeadersAreFormatErrors) {
  const Bytes full = SubHeaderBytes({10, 20}, {1, 2}, {3, 4});
  // Cuts the 76 bytes at each shorter length, so the end falls once inside and once between all
  // the fields.
  for (size_t n = 0; n < full.size(); ++n) {
    EXPECT_THROW(ModelSubHeader(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n))), FormatError) << n;
  }
  Bytes huge = SubHeaderBytes({}, {}, {});
  // Bytes 44 to 47 are N; the claimed 0xFFFFFFFF sizes must be refused, not allocated.
  huge[44] = huge[45] = huge[46] = huge[47] = 0xFF;
  EXPECT_THROW(ModelSubHeader{huge}, FormatError);
}

TEST(ModelSubHeader, TrailingBytesAreCarried) {
  Bytes bytes = SubHeaderBytes({4}, {9}, {1});
  bytes.insert(bytes.end(), {0xAB, 0xCD});
  EXPECT_EQ(ModelSubHeader(bytes).WriteToBuffer(), bytes);
}

TEST(ModelSubHeader, WriteChecksTheRoom) {
  const ModelSubHeader header(SubHeaderBytes({}, {}, {1}));
  Bytes out(56, 0xEE);
  // One byte less than needed is claimed, though the buffer really has 56. A write that ignored
  // the length would then show in the 0xEE bytes and not run past the buffer.
  uint32_t length = 55;
  EXPECT_THROW(header.WriteToBuffer(out.data(), &length), Error);
  EXPECT_EQ(out, Bytes(56, 0xEE));
  length = 56;
  header.WriteToBuffer(out.data(), &length);
  EXPECT_EQ(length, 56u);
}

TEST(ModelSubHeader, LODRangesCutTheDataAndCheckIt) {
  const ModelSubHeader header(SubHeaderBytes({10, 20}, {0, 0}, {}));
  const auto ranges = header.LODRanges(45, "entry 3");
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_THAT(ranges[0], ElementsAre(0, 10));
  EXPECT_THAT(ranges[1], ElementsAre(10, 20));
  EXPECT_THAT(ranges[2], ElementsAre(30, 15));
  // Sizes that use up the data exactly are valid and leave an empty last LOD.
  EXPECT_THAT(header.LODRanges(30, "entry 3")[2], ElementsAre(30, 0));
  try {
    header.LODRanges(29, "entry 3");
    ADD_FAILURE();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Source(), "entry 3");
    // LOD 1 starts at 10, and its 20 bytes exceed the 29 - 10 = 19 that are left.
    EXPECT_EQ(e.Offset(), 10u);
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement

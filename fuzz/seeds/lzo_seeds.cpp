/*
 * Compresses a repetitive sentence and a very short one into LZO chunks, in short and long form,
 * and registers the same list for two targets.
 */
#include <string>

#include "fuzz/seeds/Seeds.h"
#include "myrel/codecs/LZO.h"

namespace Myrel::Fuzz {

namespace {

using ContentManagement::LZO;

Seed Chunk(const std::string& text, bool longForm) {
  // The buffer starts at the worst case plus 16 spare bytes; CompressChunk reports the real
  // length, and the resize below drops the rest.
  Seed out(LZO::WorstCaseCompressedSize(text.size()) + 16);
  uint32_t length = 0;
  LZO::CompressChunk(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), out.data(),
                     &length, 3, longForm);
  out.resize(length);
  return out;
}

std::vector<Seed> ChunkSeeds() {
  const std::string text = "a texture level, a texture level, a texture level and its tail";
  Seed stored = {0, 0, 'r', 'a', 'w'};
  // Joins a short-form chunk and a long-form one of the doubled text with nothing between them, so
  // the second starts right where the first ends.
  Seed twoChunks = Chunk(text, false);
  const Seed second = Chunk(text + text, true);
  twoChunks.insert(twoChunks.end(), second.begin(), second.end());
  return {Chunk(text, false), Chunk(text, true), Chunk("abc", false), stored, twoChunks};
}

const RegisterSeeds kDecompress("lzo_decompress_chunk", ChunkSeeds);
const RegisterSeeds kFind("lzo_find_chunks", ChunkSeeds);

}  // namespace

}  // namespace Myrel::Fuzz

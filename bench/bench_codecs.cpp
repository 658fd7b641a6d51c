// The codec wrappers beside direct liblzo2 and zlib calls on the same 1 MiB buffer: the ratio is
// the cost of the wrapper (prefix, trailing bytes, copies, checks).
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/codecs/LZO.h"
#include "myrel/codecs/ZLib.h"

namespace {

using Myrel::ContentManagement::LZO;
using Myrel::ContentManagement::ZLib;

// Texture-like data: smooth gradients with noise, compressible but not trivially.
const std::vector<uint8_t>& Input() {
  // Built once from a fixed seed, so each benchmark works on the same bytes. The three terms reach
  // at most 63, 63 and 7, and their sum of 133 fits a byte. At i = 5000 they are 34, 1 and the
  // noise, giving 35 to 42.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(1 << 20);
    std::mt19937 random(1234);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>((i % 256) / 4 + (i / 4096) % 64 + (random() % 8));
    }
    return bytes;
  }();
  return data;
}

std::vector<uint8_t> Chunk() {
  const auto& in = Input();
  // The spare 16 bytes leave room for what the chunk adds around its LZO stream:
  // LzoDirectDecompress counts 6 bytes before it and 3 after.
  std::vector<uint8_t> out(LZO::WorstCaseCompressedSize(in.size()) + 16);
  uint32_t length = 0;
  LZO::CompressChunk(in.data(), static_cast<uint32_t>(in.size()), out.data(), &length, 3);
  out.resize(length);
  return out;
}

// The output buffer is allocated outside the loop, as in the direct version, so neither side is
// timed allocating it here.
void LzoChunkCompress(benchmark::State& state) {
  const auto& in = Input();
  std::vector<uint8_t> out(LZO::WorstCaseCompressedSize(in.size()) + 16);
  for (auto _ : state) {
    uint32_t length = 0;
    LZO::CompressChunk(in.data(), static_cast<uint32_t>(in.size()), out.data(), &length, 3);
    benchmark::DoNotOptimize(length);
  }
}

// The work memory is set up once, outside the timing, and lzo_init must come before the other
// library calls.
void LzoDirectCompress(benchmark::State& state) {
  const auto& in = Input();
  std::vector<uint8_t> out(LZO::WorstCaseCompressedSize(in.size()));
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  lzo_init();
  for (auto _ : state) {
    lzo_uint length = 0;
    // Leaves out the last 3 bytes to match the 3 passed to CompressChunk, so both sides compress
    // 1,048,573 bytes.
    lzo1x_999_compress(in.data(), in.size() - 3, out.data(), &length, work.data());
    benchmark::DoNotOptimize(length);
  }
}

void LzoChunkDecompress(benchmark::State& state) {
  const auto chunk = Chunk();
  std::vector<uint8_t> out(Input().size());
  for (auto _ : state) {
    // The length goes in as the buffer's capacity and may come back changed, so it is set anew in
    // each iteration.
    uint32_t length = static_cast<uint32_t>(out.size());
    LZO::DecompressChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), out.data(), &length);
    benchmark::DoNotOptimize(length);
  }
}

void LzoDirectDecompress(benchmark::State& state) {
  const auto chunk = Chunk();
  std::vector<uint8_t> out(Input().size());
  // Strips the 6 bytes before the stream and the 3 after it: a chunk of 1,000 bytes would hold a
  // stream of 991. The direct call must start at offset 6 to match.
  const size_t streamLength = chunk.size() - 6 - 3;  // a 1 MiB input compresses to the long form
  for (auto _ : state) {
    lzo_uint length = out.size();
    lzo1x_decompress_safe(chunk.data() + 6, streamLength, out.data(), &length, nullptr);
    benchmark::DoNotOptimize(length);
  }
}

// The result is a new vector in each iteration, so its allocation counts towards the wrapper,
// while the direct version reuses one buffer.
void ZlibArrayCompress(benchmark::State& state) {
  const auto& in = Input();
  for (auto _ : state) {
    auto out = ZLib::Compress(in, 0, static_cast<int32_t>(in.size()), 6);
    benchmark::DoNotOptimize(out.data());
  }
}

void ZlibDirectCompress(benchmark::State& state) {
  const auto& in = Input();
  // Room for data that doesn't shrink: 1,048,576 + 1,048 + 12 bytes here.
  std::vector<uint8_t> out(in.size() + in.size() / 1000 + 12);
  for (auto _ : state) {
    // compress2 reads this as the capacity and overwrites it with the compressed size, so it can't
    // be carried over to the next iteration.
    uLongf length = out.size();
    compress2(out.data(), &length, in.data(), in.size(), 6);
    benchmark::DoNotOptimize(length);
  }
}

// The stream is made once before the loop, and the wrapper is not told the size of the output.
void ZlibArrayDecompress(benchmark::State& state) {
  const auto& in = Input();
  const auto stream = ZLib::Compress(in, 0, static_cast<int32_t>(in.size()), 6);
  for (auto _ : state) {
    auto out = ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size()));
    benchmark::DoNotOptimize(out.data());
  }
}

void ZlibDirectDecompress(benchmark::State& state) {
  const auto& in = Input();
  const auto stream = ZLib::Compress(in, 0, static_cast<int32_t>(in.size()), 6);
  // The capacity is ten times the stream, which must come to at least the 1 MiB of input or
  // uncompress would stop with an error. The stream goes to zlib as it is, with no prefix to skip.
  std::vector<uint8_t> out(stream.size() * 10);
  for (auto _ : state) {
    uLongf length = out.size();
    uncompress(out.data(), &length, stream.data(), stream.size());
    benchmark::DoNotOptimize(length);
  }
}

// The function names become the benchmark names, so renaming one means changing its string in main
// too. The unit affects only the table, as ratios are taken in seconds.
BENCHMARK(LzoChunkCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(LzoDirectCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(LzoChunkDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(LzoDirectDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibArrayCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibDirectCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibArrayDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibDirectDecompress)->Unit(benchmark::kMicrosecond);

}  // namespace

// The input is generated in memory, so no sample installation or scale is needed. The pairs name
// no measure and so compare real time. A target of 1.05 allows the wrapper 5% more time than the
// direct call.
int main(int argc, char** argv) {
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"LzoChunkCompress", "LzoDirectCompress", 1.05},
                                         {"LzoChunkDecompress", "LzoDirectDecompress", 1.10},
                                         {"ZlibArrayCompress", "ZlibDirectCompress", 1.10},
                                         {"ZlibArrayDecompress", "ZlibDirectDecompress", 1.25},
                                     });
}

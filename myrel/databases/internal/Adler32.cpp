#include "myrel/databases/internal/Adler32.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MYREL_ADLER32_AVX2 1
#endif

namespace Myrel::Archives {

namespace {

#ifdef MYREL_ADLER32_AVX2
constexpr uint32_t kModulus = 65521;
constexpr size_t kStep = 32;
// The most bytes whose sums cannot overflow 32 bits before they are reduced (zlib's NMAX),
// rounded down to whole steps.
constexpr size_t kRunBytes = 5552 / kStep * kStep;

__attribute__((target("avx2"))) uint64_t SumOfLanes(__m256i lanes) {
  alignas(32) uint32_t values[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), lanes);
  uint64_t sum = 0;
  for (const uint32_t value : values) sum += value;
  return sum;
}

// Over n bytes from sums (a, b), Adler-32 gives a + sum(x[i]) and b + n * a + sum((n - i) * x[i])
// for i from 0. A step of 32 bytes adds its bytes to a's lanes, its bytes weighted 32 down to 1 to
// b's lanes, and the bytes of the steps before it, once more, to a third set of lanes: the weight
// left over, 32 for each step still to come, is applied to those once at the end of the run.
__attribute__((target("avx2"))) uint32_t Adler32Avx2(uint32_t adler, const uint8_t* bytes, size_t length) {
  uint64_t a = adler & 0xFFFF;
  uint64_t b = adler >> 16;
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (length >= kStep) {
    const size_t run = std::min(length, kRunBytes) / kStep * kStep;
    b += a * run;
    __m256i sums = zero;
    __m256i weighted = zero;
    __m256i earlier = zero;
    for (const uint8_t* end = bytes + run; bytes != end; bytes += kStep) {
      const __m256i step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      earlier = _mm256_add_epi32(earlier, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(step, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(step, weights), ones));
    }
    a += SumOfLanes(sums);
    b += SumOfLanes(_mm256_add_epi32(weighted, _mm256_slli_epi32(earlier, 5)));
    a %= kModulus;
    b %= kModulus;
    length -= run;
  }
  for (; length > 0; --length) {
    a += *bytes++;
    b += a;
  }
  return static_cast<uint32_t>((b % kModulus) << 16 | (a % kModulus));
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

uint32_t Adler32(uint32_t adler, std::span<const uint8_t> bytes) {
#ifdef MYREL_ADLER32_AVX2
  if (HasAvx2()) return Adler32Avx2(adler, bytes.data(), bytes.size());
#endif
  return static_cast<uint32_t>(adler32_z(adler, bytes.data(), bytes.size()));
}

}  // namespace Myrel::Archives

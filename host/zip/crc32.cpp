#include "zip/crc32.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZK_CARRYLESS_CRC 1
#endif

namespace zk::zip {

std::uint32_t crc32ByTable(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  // zlib takes lengths of an unsigned int.
  while (size > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX & ~0xFFFu));
    crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
    bytes += piece;
    size -= piece;
  }
  return crc;
}

#ifdef ZK_CARRYLESS_CRC
namespace {

#define ZK_CARRYLESS __attribute__((target("pclmul,sse4.1")))

ZK_CARRYLESS inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` carried forward by the power of x that `by` holds for each half, added to `next`.
ZK_CARRYLESS inline __m128i fold(__m128i lane, __m128i by, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, by, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, by, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Folds `size` bytes (at least 64, a multiple of 16) into the running remainder `crc`
// (not inverted): four lanes of 128 bits are carried forward 512 bits a step by
// carry-less multiplication with x^(512±32) mod P, folded into one lane, reduced to 64
// bits and then to 32 by Barrett reduction. The constants are those powers of x modulo
// the bit-reflected polynomial 0x1DB710641 and its Barrett quotient.
ZK_CARRYLESS std::uint32_t foldCarryless(std::uint32_t crc, const unsigned char* p,
                                         std::size_t size) {
  const __m128i fold4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i fold1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i to32 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x1 = fold(x1, fold4, load(p));
    x2 = fold(x2, fold4, load(p + 16));
    x3 = fold(x3, fold4, load(p + 32));
    x4 = fold(x4, fold4, load(p + 48));
  }
  x1 = fold(x1, fold1, x2);
  x1 = fold(x1, fold1, x3);
  x1 = fold(x1, fold1, x4);
  for (; size >= 16; p += 16, size -= 16) x1 = fold(x1, fold1, load(p));

  // 128 bits to 64, then to 32.
  __m128i x2b = _mm_clmulepi64_si128(x1, fold1, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
  x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, to32, 0x00), x2b);
  // Barrett reduction.
  x2b = _mm_and_si128(x1, low32);
  x2b = _mm_clmulepi64_si128(x2b, barrett, 0x10);
  x2b = _mm_and_si128(x2b, low32);
  x2b = _mm_clmulepi64_si128(x2b, barrett, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool hasCarryless() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

}  // namespace
#endif

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
#ifdef ZK_CARRYLESS_CRC
  if (size >= 64 && hasCarryless()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~foldCarryless(~crc, static_cast<const unsigned char*>(data), folded);
    return crc32ByTable(crc, static_cast<const unsigned char*>(data) + folded, size - folded);
  }
#endif
  return crc32ByTable(crc, data, size);
}

}  // namespace zk::zip

// The AVX2 kernel, used where the processor check finds AVX2, BMI1 and
// POPCNT. Compiled with -mavx2 -mbmi -mpopcnt (this file alone).
#include <immintrin.h>

#include <cstdint>

#include "fastSteps.hpp"

namespace pelmora {
namespace {

// For every set of bytes to drop from eight (a bit each), the shuffle that
// moves the others to the front.
struct Compress {
  unsigned char keep[256][8];
  constexpr Compress() : keep() {
    for (unsigned drop = 0; drop < 256; ++drop) {
      unsigned kept = 0;
      for (unsigned k = 0; k < 8; ++k) {
        if ((drop >> k & 1) == 0) keep[drop][kept++] = static_cast<unsigned char>(k);
      }
      while (kept < 8) keep[drop][kept++] = 0x80;  // a zero byte
    }
  }
};
constexpr Compress COMPRESS;

std::uint64_t bits(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// 0x81..0xA0 and 0xE0..0xFC, by signed compares once 0x80 is added.
__m256i leadClass(__m256i v) {
  const __m256i t = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80)));
  const __m256i low = _mm256_and_si256(_mm256_cmpgt_epi8(t, _mm256_setzero_si256()),
                                       _mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), t));
  const __m256i high = _mm256_and_si256(_mm256_cmpgt_epi8(t, _mm256_set1_epi8(0x5F)),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7D), t));
  return _mm256_or_si256(low, high);
}

struct Avx2 {
  static steps::Masks masks(const unsigned char* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cr = _mm256_set1_epi8(0x0D);
    const __m256i lf = _mm256_set1_epi8(0x0A);
    return {bits(a, b), bits(leadClass(a), leadClass(b)),
            bits(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)),
            bits(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr)),
            bits(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf))};
  }
  static void copy64(unsigned char* out, const unsigned char* in) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)));
  }
  static void copy32(unsigned char* out, const unsigned char* in) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
  }
  static void copyRun(unsigned char* out, const unsigned char* in, unsigned n) {
    for (unsigned k = 0; k < n; k += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k)));
    }
  }
  // The window without its CRs, eight bytes at a time through a shuffle.
  static unsigned char* dropCrs(unsigned char* out, const unsigned char* in, std::uint64_t crs) {
    for (unsigned k = 0; k < 64; k += 8) {
      const auto drop = static_cast<unsigned>(crs >> k & 0xFF);
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
      const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(COMPRESS.keep[drop]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
      out += 8 - static_cast<unsigned>(_mm_popcnt_u32(drop));
    }
    return out;
  }
  // Eight pairs: their entries gathered at once, and when every one is a
  // pair of three bytes, the three bytes of each packed together.
  static unsigned char* eightPairs(const FastTables& tables, const unsigned char* in,
                                   unsigned char* out) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m256i index = _mm256_cvtepu16_epi32(pairs);  // first byte low, as step wants
    const __m256i entries =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables.step), index, 4);
    const __m256i meta = _mm256_srli_epi32(entries, 24);
    const __m256i wanted = _mm256_set1_epi32(FastTables::PAIR | 3);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(meta, wanted)) != -1) return nullptr;
    const __m256i pack =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(entries, pack);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
    return out + 24;
  }
};

}  // namespace

bool avx2Runs() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}

unsigned char* convertAvx2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  return steps::walkWindows<Avx2>(tables, state, in, n, out);
}

}  // namespace pelmora

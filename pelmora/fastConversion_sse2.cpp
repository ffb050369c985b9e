// The SSE2 kernel: x86-64's baseline, and on 32-bit x86 used only where the
// processor check finds SSE2. Compiled with -msse2 (this file alone).
#include <emmintrin.h>

#include <cstdint>

#include "fastSteps.hpp"

namespace pelmora {
namespace {

std::uint64_t bits(__m128i byteMask, unsigned shift) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(byteMask))} << shift;
}

// 0x81..0xA0 and 0xE0..0xFC, by signed compares once 0x80 is added.
__m128i leadClass(__m128i v) {
  // Adding 0x80 turns 0x80..0xFF into signed 0..127 and sends ASCII negative. So 0x81..0xA0 become
  // 0x01..0x20, caught by 0 < t < 0x21, and 0xE0..0xFC become 0x60..0x7C, caught by 0x5F < t <
  // 0x7D; 0x80 and 0xFD give 0 and 0x7D and fail both tests.
  const __m128i t = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i low =
      _mm_and_si128(_mm_cmpgt_epi8(t, _mm_setzero_si128()), _mm_cmplt_epi8(t, _mm_set1_epi8(0x21)));
  const __m128i high =
      _mm_and_si128(_mm_cmpgt_epi8(t, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(t, _mm_set1_epi8(0x7D)));
  return _mm_or_si128(low, high);
}

struct Sse2 {
  // Builds the five 64-bit masks of a 64-byte window from four unaligned 16-byte loads, so
  // p[0..64) must be readable; bit i of each mask stands for byte p[i].
  static steps::Masks masks(const unsigned char* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i lf = _mm_set1_epi8(0x0A);
    steps::Masks m = {0, 0, 0, 0, 0};
    for (unsigned k = 0; k < 64; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      m.high |= bits(v, k);
      m.lead |= bits(leadClass(v), k);
      m.nul |= bits(_mm_cmpeq_epi8(v, zero), k);
      m.cr |= bits(_mm_cmpeq_epi8(v, cr), k);
      m.lf |= bits(_mm_cmpeq_epi8(v, lf), k);
    }
    return m;
  }
  static void copy64(unsigned char* out, const unsigned char* in) {
    for (unsigned k = 0; k < 64; k += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
    }
  }
  static void copy32(unsigned char* out, const unsigned char* in) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)));
  }
  // Copies whole 16-byte blocks, rounding n up: n = 20 copies 32 bytes, and n = 0 copies nothing,
  // so both buffers need room for the rounded length.
  static void copyRun(unsigned char* out, const unsigned char* in, unsigned n) {
    for (unsigned k = 0; k < n; k += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
    }
  }
  // Reads and writes nothing and returns null for any CRs.
  static unsigned char* dropCrs(unsigned char* /*out*/, const unsigned char* /*in*/,
                                std::uint64_t /*crs*/) {
    return nullptr;  // no byte shuffle in SSE2: CRs are events
  }
  // Passes the masks, leads and trails unchanged to steps::walkEvents, with this struct as its
  // byte-level helper.
  static unsigned char* window(const FastTables& tables, const unsigned char* p,
                               const steps::Masks& masks, std::uint64_t leads, std::uint64_t trails,
                               unsigned char* out) {
    return steps::walkEvents<Sse2>(tables, p, masks, leads, trails, out);
  }
};

}  // namespace

bool sse2Runs() {
  // __builtin_cpu_supports reads processor data that __builtin_cpu_init sets up, so the init call
  // must come first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
}

unsigned char* convertSse2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  // The whole input goes through steps::walkWindows, which uses this struct's members for each
  // window; its result is returned as given.
  return steps::walkWindows<Sse2>(tables, state, in, n, out);
}

}  // namespace pelmora

// The AVX-512 kernel, used where the processor check finds AVX-512 F, BW,
// VL, VBMI and VBMI2 (byte permutes and byte compression, on 256-bit
// registers too). Compiled with those flags (this file alone).
//
// It needs no event loop: every byte of a window (64 bytes, 32 in the 32-bit
// build) takes its table entry at once (sixteen lookups to a gather), a trail
// takes none, and the entries' first bytes, as many as each entry's length,
// are packed together by byte compression. A plain byte's entry is the
// byte itself, so the same steps serve every kind of window, and no branch
// depends on where the characters are.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernels.hpp"
#include "kernels/walk.hpp"
#include "kernels/x86Features.hpp"

namespace pelmora {
namespace {

// 0x81..0xA0 and 0xE0..0xFC.
__mmask64 leadClass(__m512i v) {
  const __m512i low = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0x81)));
  const __m512i high = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
  return _mm512_cmple_epu8_mask(low, _mm512_set1_epi8(0x1F)) |
         _mm512_cmple_epu8_mask(high, _mm512_set1_epi8(0x1C));
}
__mmask32 leadClass(__m256i v) {
  const __m256i low = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(0x81)));
  const __m256i high = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(0xE0)));
  return _mm256_cmple_epu8_mask(low, _mm256_set1_epi8(0x1F)) |
         _mm256_cmple_epu8_mask(high, _mm256_set1_epi8(0x1C));
}

// Converts the sixteen positions from at, whose leads and trails are given a
// bit each (a trail is skipped), and returns the new end of the output; the
// entries are OR'ed into seen (a trail's is zero).
#if defined(__i386__) || defined(_M_IX86)
// In 32-bit code a 64-bit mask never reaches a general register: the
// compiler moves it through memory in halves and loads it back whole, which
// stalls every load. Here no mask is wider than 32 bits: the index is made
// from two widenings, and the entries are packed in two halves. (The steps
// are the zero-masked forms with every lane set: the plain ones start from
// an undefined value, which this compiler's 32-bit headers warn of.)
inline unsigned char* sixteen(const FastTables& tables, const unsigned char* at, __mmask16 leads,
                              __mmask16 trails, unsigned char* out, __m512i& seen) {
  constexpr __mmask16 ALL = 0xFFFF;
  const __m512i self =
      _mm512_maskz_cvtepu8_epi32(ALL, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  const __m512i next =
      _mm512_maskz_cvtepu8_epi32(ALL, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)));
  const __m512i index =
      _mm512_mask_or_epi32(self, leads, _mm512_maskz_slli_epi32(ALL, self, 8), next);
  const __m512i entries = _mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), static_cast<__mmask16>(~trails), index, tables.byLead, 4);
  seen = _mm512_maskz_or_epi32(ALL, seen, entries);
  const __m256i metaBytes = _mm256_set_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303,
                                             0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
  const __m256i places = _mm256_set1_epi32(0x03020100);
  const __m256i length = _mm256_set1_epi8(FastTables::LENGTH);
  for (int half = 0; half < 2; ++half) {
    const __m256i part = half == 0 ? _mm512_maskz_extracti64x4_epi64(0xF, entries, 0)
                                   : _mm512_maskz_extracti64x4_epi64(0xF, entries, 1);
    const __m256i lengths = _mm256_and_si256(_mm256_shuffle_epi8(part, metaBytes), length);
    const __mmask32 keep = _mm256_cmpgt_epu8_mask(lengths, places);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maskz_compress_epi8(keep, part));
    out += __builtin_popcount(_cvtmask32_u32(keep));
  }
  return out;
}
#else
inline unsigned char* sixteen(const FastTables& tables, const unsigned char* at, __mmask16 leads,
                              __mmask16 trails, unsigned char* out, __m512i& seen) {
  // The index into the table by lead: the byte at each position high and
  // the one after it low, shifted down to the byte alone where the byte is
  // no lead.
  const __m512i pairBytes =
      _mm512_set_epi8(0, 0, 15, 16, 0, 0, 14, 15, 0, 0, 13, 14, 0, 0, 12, 13,  //
                      0, 0, 11, 12, 0, 0, 10, 11, 0, 0, 9, 10, 0, 0, 8, 9,     //
                      0, 0, 7, 8, 0, 0, 6, 7, 0, 0, 5, 6, 0, 0, 4, 5,          //
                      0, 0, 3, 4, 0, 0, 2, 3, 0, 0, 1, 2, 0, 0, 0, 1);
  constexpr __mmask64 LOW_HALVES = 0x3333333333333333u;
  // Each entry's fourth byte (its meta) into all four of its bytes, and
  // each byte's place in its entry.
  const __m512i metaBytes = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
  const __m512i places = _mm512_set1_epi32(0x03020100);
  const __m512i bytes = _mm512_loadu_si512(at);
  const __m512i pairs = _mm512_maskz_permutexvar_epi8(LOW_HALVES, pairBytes, bytes);
  const __m512i index = _mm512_mask_srli_epi32(pairs, static_cast<__mmask16>(~leads), pairs, 8);
  const __m512i entries = _mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), static_cast<__mmask16>(~trails), index, tables.byLead, 4);
  seen = _mm512_or_si512(seen, entries);
  const __m512i lengths = _mm512_and_si512(_mm512_shuffle_epi8(entries, metaBytes),
                                           _mm512_set1_epi8(FastTables::LENGTH));
  const __mmask64 keep = _mm512_cmpgt_epu8_mask(lengths, places);
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, entries));
  return out + __builtin_popcountll(keep);
}
#endif

// Windows of W bytes, W the bits of WindowBits. 64 where general registers
// are 64-bit; 32 in the 32-bit build, where a 64-bit mask cannot move
// between a mask register and the general ones and the walk would keep it
// in pairs: there the window's masks come from 256-bit registers.
template <class WindowBits>
struct Avx512 {
  using Bits = WindowBits;
  static constexpr unsigned W = 8 * sizeof(Bits);
  static steps::Masks<Bits> masks(const unsigned char* p) {
    if constexpr (W == 64) {
      const __m512i window = _mm512_loadu_si512(p);
      return {_mm512_movepi8_mask(window), leadClass(window),
              _mm512_testn_epi8_mask(window, window),
              _mm512_cmpeq_epi8_mask(window, _mm512_set1_epi8(0x0D)),
              _mm512_cmpeq_epi8_mask(window, _mm512_set1_epi8(0x0A))};
    } else {
      const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      return {_mm256_movepi8_mask(window), leadClass(window),
              _mm256_testn_epi8_mask(window, window),
              _mm256_cmpeq_epi8_mask(window, _mm256_set1_epi8(0x0D)),
              _mm256_cmpeq_epi8_mask(window, _mm256_set1_epi8(0x0A))};
    }
  }
  static void copyWindow(unsigned char* out, const unsigned char* in) {
    if constexpr (W == 64) {
      _mm512_storeu_si512(out, _mm512_loadu_si512(in));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
    }
  }
  // The window without its CRs, by one byte compression.
  static unsigned char* dropCrs(unsigned char* out, const unsigned char* in, Bits crs) {
    if constexpr (W == 64) {
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(~crs, _mm512_loadu_si512(in)));
      return out + 64 - __builtin_popcountll(crs);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_maskz_compress_epi8(
                              ~crs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in))));
      return out + 32 - __builtin_popcount(crs);
    }
  }
  static unsigned char* window(const FastTables& tables, const unsigned char* p,
                               const steps::Masks<Bits>& /*masks*/, Bits leads, Bits trails,
                               unsigned char* out, bool& noted) {
    __m512i seen = _mm512_setzero_si512();
    for (unsigned g = 0; g < W; g += 16) {
      out = sixteen(tables, p + g, static_cast<__mmask16>(leads >> g),
                    static_cast<__mmask16>(trails >> g), out, seen);
    }
    const __m512i note = _mm512_set1_epi32(static_cast<int>(unsigned{FastTables::NOTE} << 24));
    noted = noted || _mm512_test_epi32_mask(seen, note) != 0;
    return out;
  }
};

}  // namespace

bool avx512Runs() {
  const X86Features& has = x86Features();
  return has.avx512f && has.avx512bw && has.avx512vl && has.avx512vbmi && has.avx512vbmi2 &&
         has.popcnt;
}

unsigned char* convertAvx512(const FastTables& tables, ConversionState& state,
                             const unsigned char* in, std::size_t n, unsigned char* out) {
  return steps::walkWindows<Avx512<steps::RegisterBits>>(tables, state, in, n, out);
}

}  // namespace pelmora

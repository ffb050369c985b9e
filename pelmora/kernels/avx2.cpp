// The AVX2 kernel, used where the processor check finds AVX2, BMI1 and
// POPCNT. Compiled with -mavx2 -mbmi -mpopcnt (this file alone).
//
// A window that needs converting takes every position's table entry, eight
// to a gather (a plain byte's entry is the byte itself), drops the trails'
// and packs the rest by byte shuffles chosen from a table by the entries'
// lengths: the same steps for every kind of text, and no branch that
// depends on where the characters are.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernels.hpp"
#include "kernels/walk.hpp"
#include "kernels/x86Features.hpp"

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

// For the lengths of four entries (bit k of the key's low half: the low bit
// of entry k's length; of its high half: the high bit), the shuffle that
// packs their bytes, and how many there are.
struct Pack {
  unsigned char order[256][16];
  unsigned char length[256];
  constexpr Pack() : order(), length() {
    for (unsigned key = 0; key < 256; ++key) {
      unsigned at = 0;
      for (unsigned k = 0; k < 4; ++k) {
        const unsigned n = (key >> k & 1) + 2 * (key >> (k + 4) & 1);
        for (unsigned b = 0; b < n; ++b) order[key][at++] = static_cast<unsigned char>(4 * k + b);
      }
      length[key] = static_cast<unsigned char>(at);
      while (at < 16) order[key][at++] = 0x80;  // a zero byte
    }
  }
};
constexpr Pack PACK;

std::uint32_t bits(__m256i byteMask) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(byteMask));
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

// The classes of 32 bytes.
steps::Masks<std::uint32_t> classes(const unsigned char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return {bits(v), bits(leadClass(v)), bits(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())),
          bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0D))),
          bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A)))};
}

// Windows of 32 bytes (Bits std::uint32_t) or 64 (std::uint64_t).
template <class WindowBits>
struct Avx2 : steps::ConvertsAtOnce {
  using Bits = WindowBits;
  static constexpr unsigned W = 8 * sizeof(Bits);
  static constexpr unsigned GROUPS = W / 8;  // of eight entries, one gather each

  static steps::Masks<Bits> masks(const unsigned char* p) {
    const steps::Masks<std::uint32_t> a = classes(p);
    if constexpr (W == 32) {
      return a;
    } else {
      const steps::Masks<std::uint32_t> b = classes(p + 32);
      const auto join = [](std::uint32_t low, std::uint32_t high) {
        return Bits{low} | Bits{high} << 32;
      };
      return {join(a.high, b.high), join(a.lead, b.lead), join(a.nul, b.nul), join(a.cr, b.cr),
              join(a.lf, b.lf)};
    }
  }
  static void copyWindow(unsigned char* out, const unsigned char* in) {
    for (unsigned k = 0; k < W; k += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k)));
    }
  }
  // The window without its CRs, eight bytes at a time through a shuffle.
  static unsigned char* dropCrs(unsigned char* out, const unsigned char* in, Bits crs) {
    for (unsigned k = 0; k < W; k += 8) {
      const auto drop = static_cast<unsigned>(crs >> k & 0xFF);
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
      const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(COMPRESS.keep[drop]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
      out += 8 - static_cast<unsigned>(_mm_popcnt_u32(drop));
    }
    return out;
  }
  // Every position's entry gathered, eight at a time, a trail's dropped,
  // and the rest packed, four entries (a 16-byte lane) at a time, by a
  // shuffle chosen by their lengths.
  static unsigned char* window(const FastTables& tables, const unsigned char* p,
                               const steps::Masks<Bits>& /*masks*/, Bits /*leads*/, Bits trails,
                               unsigned char* out, bool& noted) {
    __m256i entries[GROUPS];
    Bits lowBits = 0;   // the low bit of each entry's length
    Bits highBits = 0;  // the high bit
    Bits noteBits = 0;  // FastTables::NOTE
    for (std::size_t g = 0; g < GROUPS; ++g) {
      const unsigned char* q = p + 8 * g;
      const __m256i self =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
      const __m256i next =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 1)));
      const __m256i index = _mm256_or_si256(self, _mm256_slli_epi32(next, 8));
      entries[g] = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables.step), index, 4);
      lowBits |= Bits{static_cast<unsigned char>(
                     _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(entries[g], 7))))}
                 << (8 * g);
      highBits |= Bits{static_cast<unsigned char>(
                      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(entries[g], 6))))}
                  << (8 * g);
      static_assert(FastTables::NOTE == 0x08, "meta's bit 3, the entry's 27th");
      noteBits |= Bits{static_cast<unsigned char>(
                      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(entries[g], 4))))}
                  << (8 * g);
    }
    lowBits &= ~trails;
    highBits &= ~trails;
    noted = noted || (noteBits & ~trails) != 0;
    // Each lane's key: its four low bits, then its four high bits.
    const __m128i low = load(lowBits);
    const __m128i high = load(highBits);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i even =
        _mm_or_si128(_mm_and_si128(low, nibble), _mm_slli_epi16(_mm_and_si128(high, nibble), 4));
    const __m128i odd =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(low, 4), nibble), _mm_andnot_si128(nibble, high));
    alignas(16) unsigned char keys[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(keys), _mm_unpacklo_epi8(even, odd));
    for (std::size_t g = 0; g < GROUPS; ++g) {
      const unsigned first = keys[2 * g];
      const unsigned second = keys[2 * g + 1];
      const __m256i order = _mm256_inserti128_si256(
          _mm256_castsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(PACK.order[first]))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(PACK.order[second])), 1);
      const __m256i packed = _mm256_shuffle_epi8(entries[g], order);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
      out += PACK.length[first];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
      out += PACK.length[second];
    }
    return out;
  }

 private:
  // A window's bits in the low bytes of a vector.
  static __m128i load(Bits bits) {
    if constexpr (W == 32) {
      return _mm_cvtsi32_si128(static_cast<int>(bits));
    } else {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bits));
    }
  }
};

}  // namespace

bool avx2Runs() {
  const X86Features& has = x86Features();
  return has.avx2 && has.bmi && has.popcnt;
}

unsigned char* convertAvx2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  return steps::walkWindows(Avx2<steps::RegisterBits>{}, tables, state, in, n, out);
}

}  // namespace pelmora

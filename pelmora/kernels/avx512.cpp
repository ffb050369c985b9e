// The AVX-512 kernel, used where the processor check finds AVX-512 F, BW,
// VL, VBMI and VBMI2 (byte permutes and byte compression, on 256-bit
// registers too) and BMI1. Compiled with those flags (this file alone).
// BMI1's and-not keeps the walk's mask arithmetic in general registers:
// without it, the compiler does much of it in mask registers, and moves
// each value back and forth between the two (a fifth slower here).
//
// A window that needs converting is cut into units: a pair, any other byte
// from 0x80, an LF that is not copied, or one or two ASCII bytes (a run of
// them is taken two at a time). Each unit becomes a 16-bit word, and the
// words are queued (Queue). Sixteen at a time, the queued units are
// converted: a gather looks up those that need it in FastTables::byLead,
// the others are their bytes already, and one byte compression packs the
// outputs' bytes together, all that are not zero.
// A gather costs the same however many of its lanes look up, so the fewer
// the units, the fewer the gathers: a window of kanji has 32, not 64, and
// one of mixed text about 33 where it has 47 characters. The same steps
// serve every kind of window, and no branch depends on where the
// characters are.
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

// The byte places that interleave 32 bytes of one register, from `from`,
// with the same 32 of another (permutex2var: 64 and up are the second's).
__m512i interleaved(char from) {
  return _mm512_add_epi8(
      _mm512_set_epi8(95, 31, 94, 30, 93, 29, 92, 28, 91, 27, 90, 26, 89, 25, 88, 24,  //
                      87, 23, 86, 22, 85, 21, 84, 20, 83, 19, 82, 18, 81, 17, 80, 16,  //
                      79, 15, 78, 14, 77, 13, 76, 12, 75, 11, 74, 10, 73, 9, 72, 8,    //
                      71, 7, 70, 6, 69, 5, 68, 4, 67, 3, 66, 2, 65, 1, 64, 0),
      _mm512_set1_epi8(from));
}

// A 256-bit register in the low half of a 512-bit one, the high half zero.
// (The zero-masked insert with every lane set: the plain one starts from an
// undefined value, which this compiler warns of.)
__m512i widened(__m256i v) { return _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), v, 0); }

// How a window's positions are queued, a bit each.
template <class Bits>
struct Units {
  Bits starts;  // where a unit starts: one is queued for each
  Bits leads;   // a pair's lead: the unit is the pair
  Bits twos;    // two ASCII bytes, this and the next, the next not a CR
  Bits lines;   // an LF whose line end is not an LF
  Bits notCr;   // every byte but a CR
};

// The units of windows, waiting for their conversion, in the order of the
// text: each a 16-bit word. A unit that needs a lookup (a pair, any other
// byte from 0x80, an LF converted) is its index into FastTables::byLead, and
// has a bit of 0x8080 set; one that does not is its one or two ASCII bytes
// themselves (a CR as zero, which packing drops).
class Queue {
 public:
  static constexpr unsigned LOOKED_UP = 0x8080;
  static constexpr unsigned CAPACITY = 4096;
  // The words a queue is given: room for a window's units past a queue that
  // is not yet full, and for the zeros after the last.
  static constexpr unsigned ROOM = CAPACITY + 64;
  // The units left queued: more than the last two windows queued (at most
  // 64 each), so that no load waits for a store still in flight.
  static constexpr unsigned LAG = 128;
  explicit Queue(std::uint16_t* words) : index_(words) {}
  // The units of the 64-byte window at p; p[0..65) must be readable. Each
  // unit's word is put together from two bytes: its low byte (a pair's
  // trail, otherwise the unit's first byte, a CR as zero) and its high byte
  // (a pair's lead, the second of two ASCII bytes, 0x80 for an LF converted,
  // otherwise zero). The two bytes of every position are compressed by the
  // starts, apart, then interleaved into words.
  void add(const unsigned char* p, const Units<std::uint64_t>& units) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i low =
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(units.notCr, bytes), units.leads, next);
    __m512i high =
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(units.twos, next), units.leads, bytes);
    high = _mm512_mask_mov_epi8(high, units.lines, _mm512_set1_epi8(static_cast<char>(0x80)));
    const __m512i lows = _mm512_maskz_compress_epi8(units.starts, low);
    const __m512i highs = _mm512_maskz_compress_epi8(units.starts, high);
    _mm512_storeu_si512(index_ + count_, _mm512_permutex2var_epi8(lows, interleaved(0), highs));
    _mm512_storeu_si512(index_ + count_ + 32,
                        _mm512_permutex2var_epi8(lows, interleaved(32), highs));
    count_ += static_cast<unsigned>(__builtin_popcountll(units.starts));
  }
  // The same for the 32-byte window of the 32-bit build; p[0..33) must be
  // readable.
  void add(const unsigned char* p, const Units<std::uint32_t>& units) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i low =
        _mm256_mask_mov_epi8(_mm256_maskz_mov_epi8(units.notCr, bytes), units.leads, next);
    __m256i high =
        _mm256_mask_mov_epi8(_mm256_maskz_mov_epi8(units.twos, next), units.leads, bytes);
    high = _mm256_mask_mov_epi8(high, units.lines, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m512i lows = widened(_mm256_maskz_compress_epi8(units.starts, low));
    const __m512i highs = widened(_mm256_maskz_compress_epi8(units.starts, high));
    _mm512_storeu_si512(index_ + count_, _mm512_permutex2var_epi8(lows, interleaved(0), highs));
    count_ += static_cast<unsigned>(__builtin_popcount(units.starts));
  }
  // Some of the units queued converted, at out, all but the last LAG at
  // least; returns the new end. A window has 32 units or a few more (a unit
  // takes one byte or two), up to 64: two sixteens are taken whenever there
  // are that many past the LAG, more only while more than four wait, so
  // that the branches go the same way most of the time. (A loop that took
  // every sixteen there is would end after one, two or three, a guess the
  // processor often gets wrong.) The last windows' units are not read: a
  // load of words that a store still in flight wrote in part would wait
  // for it.
  unsigned char* takeSome(const FastTables& tables, unsigned char* out) {
    if (count_ - taken_ >= LAG + 32) {
      out = sixteen(tables, out, taken_);
      out = sixteen(tables, out, taken_ + 16);
      taken_ += 32;
    }
    while (count_ - taken_ >= LAG + 64) {
      out = sixteen(tables, out, taken_);
      taken_ += 16;
    }
    if (taken_ >= CAPACITY / 2) {
      // Those left (fewer than LAG + 64) to the front.
      for (unsigned k = taken_; k < count_; k += 32) {
        _mm512_storeu_si512(index_ + (k - taken_), _mm512_loadu_si512(index_ + k));
      }
      count_ -= taken_;
      taken_ = 0;
    }
    return out;
  }
  // Every queued unit converted, at out; returns the new end. noted is set
  // when one converted since the last call is FastTables::NOTE.
  unsigned char* takeAll(const FastTables& tables, unsigned char* out, bool& noted) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index_ + count_), _mm256_setzero_si256());
    while (count_ > taken_) {
      // The last sixteen's lanes past the queue look up index 0, a NUL,
      // which has no output.
      out = sixteen(tables, out, taken_);
      taken_ += 16;
    }
    count_ = 0;
    taken_ = 0;
    noted = noted || _mm512_test_epi32_mask(seen_, _mm512_set1_epi32(~0x00FFFFFF)) != 0;
    seen_ = _mm512_setzero_si512();
    return out;
  }

 private:
  // The sixteen units from at converted at out.
  unsigned char* sixteen(const FastTables& tables, unsigned char* out, unsigned at) {
    const __m512i units = _mm512_maskz_cvtepu16_epi32(
        0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index_ + at)));
    const __mmask16 lookUp = _mm512_test_epi32_mask(units, _mm512_set1_epi32(LOOKED_UP));
    const __m512i entries = _mm512_mask_i32gather_epi32(units, lookUp, units, tables.byLead, 4);
    seen_ = _mm512_or_si512(seen_, entries);
#if defined(__i386__) || defined(_M_IX86)
    // In 32-bit code a 64-bit mask never reaches a general register: the
    // compiler moves it through memory in halves and loads it back whole,
    // which stalls. The entries are packed in two halves here.
    const __m256i used = _mm256_set1_epi32(0x00FFFFFF);
    for (int half = 0; half < 2; ++half) {
      const __m256i part = half == 0 ? _mm512_maskz_extracti64x4_epi64(0xF, entries, 0)
                                     : _mm512_maskz_extracti64x4_epi64(0xF, entries, 1);
      const __mmask32 keep = _mm256_test_epi8_mask(part, used);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maskz_compress_epi8(keep, part));
      out += __builtin_popcount(_cvtmask32_u32(keep));
    }
    return out;
#else
    const __mmask64 keep = _mm512_test_epi8_mask(entries, _mm512_set1_epi32(0x00FFFFFF));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, entries));
    return out + __builtin_popcountll(_cvtmask64_u64(keep));
#endif
  }

 private:
  std::uint16_t* index_;
  unsigned count_ = 0;                     // queued
  unsigned taken_ = 0;                     // converted
  __m512i seen_ = _mm512_setzero_si512();  // the entries converted, OR'ed
};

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
  // The window's units queued. A run of ASCII bytes is queued two bytes to
  // a unit (leadsOf pairs them up as it does lead-class bytes), and needs
  // no lookup.
  unsigned char* window(const FastTables& tables, const unsigned char* p,
                        const steps::Masks<Bits>& masks, Bits leads, Bits trails,
                        unsigned char* out, bool& /*noted*/) {
    const Bits lines = tables.lfPlain ? 0 : masks.lf;
    const Bits ascii = static_cast<Bits>(~(masks.high | trails | lines));
    const Bits asciiStarts = steps::leadsOf<Bits>(ascii);
    const Bits starts = static_cast<Bits>((~trails & ~ascii) | asciiStarts);
    const Bits twos = static_cast<Bits>(asciiStarts & ascii >> 1 & ~(masks.cr >> 1));
    queue_.add(p, Units<Bits>{starts, leads, twos, lines, static_cast<Bits>(~masks.cr)});
    return queue_.takeSome(tables, out);
  }
  unsigned char* settle(const FastTables& tables, unsigned char* out, bool& noted) {
    return queue_.takeAll(tables, out, noted);
  }

  explicit Avx512(std::uint16_t* units) : queue_(units) {}

 private:
  Queue queue_;
};

}  // namespace

bool avx512Runs() {
  const X86Features& has = x86Features();
  return has.avx512f && has.avx512bw && has.avx512vl && has.avx512vbmi && has.avx512vbmi2 &&
         has.bmi && has.popcnt;
}

unsigned char* convertAvx512(const FastTables& tables, ConversionState& state,
                             const unsigned char* in, std::size_t n, unsigned char* out) {
  alignas(64) std::uint16_t units[Queue::ROOM];
  return steps::walkWindows(Avx512<steps::RegisterBits>{units}, tables, state, in, n, out);
}

}  // namespace pelmora

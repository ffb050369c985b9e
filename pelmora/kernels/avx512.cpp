// The AVX-512 kernel, used where the processor check finds AVX-512 F, BW,
// VL, VBMI and VBMI2 (byte permutes, word and byte compression, on 256-bit
// registers too). Compiled with those flags (this file alone).
//
// A window that needs converting is cut into units: a pair, any other byte
// from 0x80, an LF that is not copied, or one or two ASCII bytes (a run of
// them is taken two at a time). Each unit becomes a 16-bit word, and the
// words are compressed together into a queue (Queue). Sixteen at a time,
// the queued units are converted: a gather looks up those that need it in
// FastTables::byLead, the others are their bytes already, and one byte
// compression packs the outputs' bytes together, all that are not zero.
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

// How the 32 positions from a place in a window are queued, a bit each.
struct Units {
  std::uint32_t starts;  // where a unit starts: one is queued for each
  std::uint32_t leads;   // a pair's lead: the unit is the pair
  std::uint32_t twos;    // two ASCII bytes, this and the next, copied
  std::uint32_t lines;   // an LF whose line end is not an LF
#if !defined(__i386__) && !defined(_M_IX86)
  std::uint64_t dropped;  // a CR that is no trail (a bit for each of 64)
#endif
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
  explicit Queue(std::uint16_t* words) : index_(words) {}
  // The units of the 32 positions from at; at[0..64) must be readable.
  void add(const unsigned char* at, const Units& units) {
    // Each position's word: its byte high and the one after it low (a
    // pair's index), turned round for two ASCII bytes, shifted down to the
    // byte alone for any other unit.
    const __m512i pairBytes =
        _mm512_set_epi8(31, 32, 30, 31, 29, 30, 28, 29, 27, 28, 26, 27, 25, 26, 24, 25,  //
                        23, 24, 22, 23, 21, 22, 20, 21, 19, 20, 18, 19, 17, 18, 16, 17,  //
                        15, 16, 14, 15, 13, 14, 12, 13, 11, 12, 10, 11, 9, 10, 8, 9,     //
                        7, 8, 6, 7, 5, 6, 4, 5, 3, 4, 2, 3, 1, 2, 0, 1);
    // (The zero-masked steps with every lane set: the plain ones start from
    // an undefined value, which this compiler warns of.)
    constexpr __mmask64 ALL = ~std::uint64_t{0};
#if defined(__i386__) || defined(_M_IX86)
    // In 32-bit code a 64-bit mask from general registers would be put
    // together in memory, which stalls the load that takes it: every CR of
    // a unit other than a pair (whose trail may be a CR) is made zero in
    // the words instead, its bytes found from the words' mask in mask
    // registers.
    const __m512i pairs = _mm512_maskz_permutexvar_epi8(ALL, pairBytes, _mm512_loadu_si512(at));
    __m512i words = _mm512_mask_srli_epi16(pairs, ~units.leads, pairs, 8);
    words = _mm512_mask_shldi_epi16(words, units.twos, pairs, pairs, 8);
    const __mmask64 unpaired = _mm512_movepi8_mask(_mm512_movm_epi16(~units.leads));
    words = _mm512_mask_mov_epi8(
        words, _mm512_mask_cmpeq_epi8_mask(unpaired, words, _mm512_set1_epi8('\r')),
        _mm512_setzero_si512());
#else
    const __m512i bytes = _mm512_maskz_mov_epi8(~units.dropped, _mm512_loadu_si512(at));
    const __m512i pairs = _mm512_maskz_permutexvar_epi8(ALL, pairBytes, bytes);
    __m512i words = _mm512_mask_srli_epi16(pairs, ~units.leads, pairs, 8);
    words = _mm512_mask_shldi_epi16(words, units.twos, pairs, pairs, 8);
#endif
    words = _mm512_mask_mov_epi16(words, units.lines,
                                  _mm512_set1_epi16(static_cast<short>(FastTables::LINE_END)));
    _mm512_storeu_si512(index_ + count_, _mm512_maskz_compress_epi16(units.starts, words));
    count_ += static_cast<unsigned>(__builtin_popcount(units.starts));
  }
  // Some of the units queued before the last two windows converted, at
  // out; returns the new end. A window has 32 units or a few more (a unit
  // takes one byte or two), up to 64: two sixteens are taken whenever there
  // are that many, more only while more than four wait, so that the
  // branches go the same way most of the time. (A loop that took every sixteen
  // there is would end after one, two or three, a guess the processor
  // often gets wrong.) Units queued two windows before are read, not the
  // last window's: a load of words that a store still in flight wrote in
  // part would wait for it.
  unsigned char* takeSome(const FastTables& tables, unsigned char* out) {
    if (ready_ - taken_ >= 32) {
      out = sixteen(tables, out, taken_);
      out = sixteen(tables, out, taken_ + 16);
      taken_ += 32;
    }
    while (ready_ - taken_ >= 64) {
      out = sixteen(tables, out, taken_);
      taken_ += 16;
    }
    ready_ = older_;
    older_ = count_;
    if (taken_ >= CAPACITY / 2) {
      // Those left (two windows' and fewer than 64 more) to the front.
      for (unsigned k = taken_; k < count_; k += 32) {
        _mm512_storeu_si512(index_ + (k - taken_), _mm512_loadu_si512(index_ + k));
      }
      count_ -= taken_;
      ready_ -= taken_;
      older_ -= taken_;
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
    ready_ = 0;
    older_ = 0;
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
  unsigned count_ = 0;  // queued
  unsigned taken_ = 0;  // converted
  unsigned ready_ = 0;
  unsigned older_ = 0;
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
  // The window's units queued, 32 positions at a time. A run of ASCII
  // bytes is queued two bytes to a unit (leadsOf pairs them up as it does
  // lead-class bytes), and needs no lookup.
  unsigned char* window(const FastTables& tables, const unsigned char* p,
                        const steps::Masks<Bits>& masks, Bits leads, Bits trails,
                        unsigned char* out, bool& /*noted*/) {
    const Bits lines = tables.lfPlain ? 0 : masks.lf;
    const Bits ascii = static_cast<Bits>(~(masks.high | trails | lines));
    const Bits asciiStarts = steps::leadsOf<Bits>(ascii);
    const Bits starts = static_cast<Bits>((~trails & ~ascii) | asciiStarts);
    const Bits twos = asciiStarts & ascii >> 1;
    for (unsigned h = 0; h < W; h += 32) {
      queue_.add(p + h, {
        static_cast<std::uint32_t>(starts >> h), static_cast<std::uint32_t>(leads >> h),
            static_cast<std::uint32_t>(twos >> h), static_cast<std::uint32_t>(lines >> h),
#if !defined(__i386__) && !defined(_M_IX86)
            (masks.cr & ~trails) >> h
#endif
      });
    }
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
         has.popcnt;
}

unsigned char* convertAvx512(const FastTables& tables, ConversionState& state,
                             const unsigned char* in, std::size_t n, unsigned char* out) {
  alignas(64) std::uint16_t units[Queue::ROOM];
  return steps::walkWindows(Avx512<steps::RegisterBits>{units}, tables, state, in, n, out);
}

}  // namespace pelmora

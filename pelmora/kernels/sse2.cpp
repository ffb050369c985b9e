// The SSE2 kernel: x86-64's baseline, and on 32-bit x86 used only where the
// processor check finds SSE2. Compiled with -msse2 (this file alone).
#include <emmintrin.h>

#include <cstdint>

#include "kernels/kernels.hpp"
#include "kernels/walk.hpp"
#include "kernels/x86Features.hpp"

namespace pelmora {
namespace {

using Bits = steps::RegisterBits;
constexpr unsigned W = 8 * sizeof(Bits);

Bits bits(__m128i byteMask, unsigned shift) {
  return static_cast<Bits>(static_cast<std::uint16_t>(_mm_movemask_epi8(byteMask))) << shift;
}

// 0x81..0xA0 and 0xE0..0xFC, by signed compares once 0x80 is added.
__m128i leadClass(__m128i v) {
  const __m128i t = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i low =
      _mm_and_si128(_mm_cmpgt_epi8(t, _mm_setzero_si128()), _mm_cmplt_epi8(t, _mm_set1_epi8(0x21)));
  const __m128i high =
      _mm_and_si128(_mm_cmpgt_epi8(t, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(t, _mm_set1_epi8(0x7D)));
  return _mm_or_si128(low, high);
}

// A window's events, walked: SSE2 has no gather to convert a whole window
// at once. The events are the window's lead bytes and the other
// bytes that are not copied as they are (never a trail); each takes one
// table step, and the plain runs between them are copied. Where each event
// is and how far it reaches comes from the masks alone, so the table lookups
// do not wait on one another. Ops gives:
//   static void copy32(unsigned char* out, const unsigned char* in);
//   static void copyRun(unsigned char* out, const unsigned char* in, unsigned n):
//     at least n bytes (n <= W), in stores of the kernel's width.
template <class Ops>
unsigned char* walkEvents(const FastTables& tables, const unsigned char* p,
                          const steps::Masks<Bits>& masks, Bits leads, Bits trails,
                          unsigned char* out, bool& noted) {
  unsigned metas = 0;  // the steps' meta bytes, together
  Bits events = (leads | masks.high | steps::lineEventsOf(tables, masks)) & ~trails;
  // The window's bytes before this are converted: a first byte that is the
  // trail of the window before is.
  unsigned done = (trails & 1) != 0 ? 1 : 0;
  while (events != 0) {
    const unsigned at = steps::lowestBit(events);
    // The plain run before the event, often empty: one store of 32 bytes
    // whatever its length, so that no branch has to guess it.
    Ops::copy32(out, p + done);
    if (W > 32 && at - done > 32) Ops::copyRun(out + 32, p + done + 32, at - done - 32);
    out += at - done;
    // Four pairs in a row, the common case of Japanese text: four lookups
    // at once.
    if (at <= W - 8 && (leads >> at & 0x55) == 0x55) {
      const steps::Entry& e0 = steps::stepAt(tables, p + at);
      const steps::Entry& e1 = steps::stepAt(tables, p + at + 2);
      const steps::Entry& e2 = steps::stepAt(tables, p + at + 4);
      const steps::Entry& e3 = steps::stepAt(tables, p + at + 6);
      metas |= e0.meta | e1.meta | e2.meta | e3.meta;
      out = steps::put(steps::put(steps::put(steps::put(out, e0), e1), e2), e3);
      done = at + 8;
      events = done < W ? events & (~Bits{0} << done) : 0;
      continue;
    }
    events &= events - 1;
    const steps::Entry& entry = steps::stepAt(tables, p + at);
    metas |= entry.meta;
    out = steps::put(out, entry);
    done = at + ((leads >> at & 1) != 0 ? 2 : 1);
  }
  if (done < W) {
    Ops::copyRun(out, p + done, W - done);
    out += W - done;
  }
  noted = noted || (metas & FastTables::NOTE) != 0;
  return out;
}

struct Sse2 : steps::ConvertsAtOnce {
  using Bits = steps::RegisterBits;
  static steps::Masks<Bits> masks(const unsigned char* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i lf = _mm_set1_epi8(0x0A);
    steps::Masks<Bits> m = {0, 0, 0, 0, 0};
    for (unsigned k = 0; k < W; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      m.high |= bits(v, k);
      m.lead |= bits(leadClass(v), k);
      m.nul |= bits(_mm_cmpeq_epi8(v, zero), k);
      m.cr |= bits(_mm_cmpeq_epi8(v, cr), k);
      m.lf |= bits(_mm_cmpeq_epi8(v, lf), k);
    }
    return m;
  }
  static void copyWindow(unsigned char* out, const unsigned char* in) {
    for (unsigned k = 0; k < W; k += 16) {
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
  static void copyRun(unsigned char* out, const unsigned char* in, unsigned n) {
    for (unsigned k = 0; k < n; k += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
    }
  }
  static unsigned char* dropCrs(unsigned char* /*out*/, const unsigned char* /*in*/, Bits /*crs*/) {
    return nullptr;  // no byte shuffle in SSE2: CRs are events
  }
  static unsigned char* window(const FastTables& tables, const unsigned char* p,
                               const steps::Masks<Bits>& masks, Bits leads, Bits trails,
                               unsigned char* out, bool& noted) {
    return walkEvents<Sse2>(tables, p, masks, leads, trails, out, noted);
  }
};

}  // namespace

bool sse2Runs() { return x86Features().sse2; }

unsigned char* convertSse2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  return steps::walkWindows(Sse2{}, tables, state, in, n, out);
}

}  // namespace pelmora

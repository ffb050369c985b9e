// What the kernels share: the table step, the start and the end of a block,
// and the walk over windows of 32 or 64 bytes that the vector kernels run
// with their own masks, copies and window conversion. Included by each
// kernel's file and compiled there with that file's instruction set;
// everything here has internal linkage, so no kernel's code can stand in for
// another's.
#ifndef PELMORA_KERNELS_WALK_HPP
#define PELMORA_KERNELS_WALK_HPP

#include <cstdint>
#include <cstring>

#include "fastConversion.hpp"
#include "shiftJIStoUTF8.hpp"

namespace pelmora {
namespace steps {

using Entry = FastTables::Entry;

// The entry for the two bytes at p (p[1] must be readable).
static inline const Entry& stepAt(const FastTables& tables, const unsigned char* p) {
  return tables.step[p[0] | (static_cast<unsigned>(p[1]) << 8)];
}

// The entry is copied out of the table first: a store through out could be
// a store into the table as far as the compiler knows, and would make it
// read the length again after the store.
static inline unsigned char* put(unsigned char* out, const Entry& entry) {
  const Entry copy = entry;
  std::memcpy(out, &copy, 4);
  return out + (copy.meta & FastTables::LENGTH);
}

static inline unsigned advanceOf(const Entry& entry) {
  return (entry.meta & FastTables::PAIR) != 0 ? 2u : 1u;
}

// What a step tells the report: whether it is noted, and its LF.
static inline void tell(ConversionState& state, const Entry& entry) {
  state.noted = state.noted || (entry.meta & FastTables::NOTE) != 0;
  state.lineFeeds += (entry.meta & FastTables::LINE) != 0 ? 1 : 0;
}

// The set bits of a window's mask.
static inline unsigned bitCount(std::uint32_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(__builtin_popcount(bits));
#else
  // Without the instruction the compiler calls a library function.
  bits -= bits >> 1 & 0x55555555u;
  bits = (bits & 0x33333333u) + (bits >> 2 & 0x33333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
  return (bits * 0x01010101u) >> 24;
#endif
}
static inline unsigned bitCount(std::uint64_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(__builtin_popcountll(bits));
#else
  return bitCount(static_cast<std::uint32_t>(bits)) +
         bitCount(static_cast<std::uint32_t>(bits >> 32));
#endif
}

// A lead byte left pending by the previous block takes the first byte here.
// Returns false when the input has ended (a NUL, now or before).
static inline bool startBlock(const FastTables& tables, ConversionState& state,
                              const unsigned char*& p, const unsigned char* end,
                              unsigned char*& out) {
  if (state.ended) return false;
  if (state.leadPending && p < end) {
    state.leadPending = false;
    const unsigned char pair[2] = {state.lead, *p++};
    const Entry& entry = stepAt(tables, pair);
    if ((entry.meta & FastTables::END) != 0) {
      state.ended = true;
      return false;
    }
    tell(state, entry);
    out = put(out, entry);
  }
  return true;
}

// The last bytes of a block, one step at a time, never reading past end.
static inline unsigned char* finishBlock(const FastTables& tables, ConversionState& state,
                                         const unsigned char* p, const unsigned char* end,
                                         unsigned char* out) {
  while (p < end) {
    const Entry& entry = end - p >= 2 ? stepAt(tables, p) : tables.single[*p];
    if ((entry.meta & FastTables::END) != 0) {
      state.ended = true;
      return out;
    }
    if ((entry.meta & FastTables::LEAD) != 0) {
      state.leadPending = true;  // the last byte: its trail is in the next block
      state.lead = *p;
      return out;
    }
    tell(state, entry);
    out = put(out, entry);
    p += advanceOf(entry);
  }
  return out;
}

// A window holds as many bytes as a general register holds bits, so that its
// masks take a register each: 64 where registers are 64-bit, 32 on 32-bit
// x86, whose eight registers would hold a 64-bit mask in a pair and spill
// what the walk keeps live. A kernel names its width as Ops::Bits.
#if defined(__i386__) || defined(_M_IX86)
using RegisterBits = std::uint32_t;
#else
using RegisterBits = std::uint64_t;
#endif

// The classes of the bytes of a window, a bit per byte.
template <class Bits>
struct Masks {
  Bits high;  // 0x80 and above
  Bits lead;  // lead-class bytes: 0x81..0xA0, 0xE0..0xFC
  Bits nul;
  Bits cr;
  Bits lf;
};

// The line ends of a window that are not copied as they are: every CR, and
// every LF unless LF is the line end.
template <class Bits>
static inline Bits lineEventsOf(const FastTables& tables, const Masks<Bits>& masks) {
  return masks.cr | (tables.lfPlain ? 0 : masks.lf);
}

// The lead bytes among a window's lead-class bytes, for a window that starts
// in the ground state: in a run of lead-class bytes the first is a lead, the
// next its trail, and so on. A run that starts at an even position has its
// leads at the even positions, one that starts at an odd position at the
// odd ones. Adding a run's lowest bit to it clears the whole run, so adding
// the even starts leaves exactly the runs with odd starts.
template <class Bits>
static inline Bits leadsOf(Bits candidates) {
  constexpr auto EVEN = static_cast<Bits>(0x5555555555555555u);
  const Bits starts = candidates & ~(candidates << 1);
  const Bits oddRuns = (candidates + (starts & EVEN)) & candidates;
  const Bits evenRuns = candidates & ~oddRuns;
  return (evenRuns & EVEN) | (oddRuns & ~EVEN);
}

// The place of the lowest set bit (bits != 0).
static inline unsigned lowestBit(std::uint32_t bits) {
  return static_cast<unsigned>(__builtin_ctz(bits));
}
static inline unsigned lowestBit(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}

// Whether a CR of the window at p is followed by no LF, in the window or
// right after it (a CR that is a trail counts too: its pair is noted anyway).
// No branch: most windows of text with CR LF line ends hold a CR, many none.
template <class Bits>
static inline bool loneCr(const Masks<Bits>& masks, const unsigned char* p) {
  constexpr unsigned LAST = 8 * sizeof(Bits) - 1;
  const Bits lfAfter = static_cast<Bits>(masks.lf >> 1 | Bits{p[LAST + 1] == '\n'} << LAST);
  return (masks.cr & ~lfAfter) != 0;
}

// The settle of a kernel that converts each window at once and queues
// nothing (walkWindows, below).
struct ConvertsAtOnce {
  static unsigned char* settle(const FastTables& /*tables*/, unsigned char* out, bool& /*noted*/) {
    return out;
  }
};

// The walk over windows of W bytes, for a kernel whose Ops give:
//   using Bits: an unsigned integer of W bits, a bit per byte of a window
//     (RegisterBits unless the kernel keeps its masks elsewhere);
//   static Masks<Bits> masks(const unsigned char* p): the classes of p[0..W);
//   static void copyWindow(unsigned char* out, const unsigned char* in);
//   static unsigned char* dropCrs(unsigned char* out, const unsigned char* in,
//     Bits crs): the window without its CRs, or nullptr when the kernel has
//     no such shortcut;
//   static unsigned char* window(const FastTables&, const unsigned char* p,
//     const Masks<Bits>&, Bits leads, Bits trails, unsigned char* out,
//     bool& noted): the window converted (and the trail of a lead in its
//     last byte), given its lead bytes and the bytes it skips as trails (its
//     first byte too, when that is the trail of the window before); noted
//     set when a step it took is (FastTables::NOTE), else left as it is;
//     a kernel may instead queue the window's steps and take them later,
//   static or not, unsigned char* settle(const FastTables&, unsigned char*
//     out, bool& noted): the steps queued so far taken, before a window is
//     copied and at the end of the walk (a kernel that queues nothing
//     takes ConvertsAtOnce's).
// The walk works on its own copy of the Ops object it is given, so a
// kernel's queue lives in it, and the compiler may keep the copy's numbers
// in registers.
// A window without high bytes, NUL, CR (and LF, unless LF is the line end) is
// copied whole; so is one whose only line ends are CR LF pairs when CR LF is
// the line end. Otherwise the window's lead bytes follow from its lead-class
// bytes (leadsOf: after a trail, or at the start of a block, the machine is
// in its ground state), and the kernel converts it. The walk stops at a NUL,
// and 128 bytes before the end, so that no load or copy reaches past it;
// finishBlock does the rest, step by step. Each window's LFs are counted
// from its mask, those of a window that ends the walk too: a NUL is noted,
// and a noted block's count is never used.
template <class Ops>
unsigned char* walkWindows(const Ops& kernel, const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  using Bits = typename Ops::Bits;
  constexpr unsigned W = 8 * sizeof(Bits);
  constexpr unsigned LAST = W - 1;
  const unsigned char* p = in;
  const unsigned char* const end = in + n;
  if (!startBlock(tables, state, p, end, out)) return out;
  Ops ops = kernel;
  constexpr std::size_t MARGIN = 128;
  // 1 when the window's first byte is the trail of a pair whose lead ended
  // the window before: the windows keep their stride, so that the next
  // window's loads need not wait for this one's lead bytes.
  Bits carry = 0;
  bool noted = false;
  std::size_t lineFeeds = 0;
  while (static_cast<std::size_t>(end - p) >= MARGIN) {
    const Masks<Bits> masks = ops.masks(p);
    const Bits lineEvents = lineEventsOf(tables, masks);
    lineFeeds += bitCount(masks.lf);
    if ((masks.high | masks.nul | carry) == 0) {
      if (lineEvents == 0 ||
          // CR LF pairs wholly inside the window, and CR LF the line end.
          (tables.crlf && masks.lf == static_cast<Bits>(masks.cr << 1) &&
           (masks.cr >> LAST) == 0)) {
        out = ops.settle(tables, out, noted);
        ops.copyWindow(out, p);
        out += W;
        p += W;
        continue;
      }
      if (tables.lfPlain) {
        out = ops.settle(tables, out, noted);
        unsigned char* shorter = ops.dropCrs(out, p, masks.cr);
        if (shorter != nullptr) {
          noted = noted | loneCr(masks, p);
          out = shorter;
          p += W;
          continue;
        }
      }
    }
    // A NUL, in the window or as the trail of its last byte, ends the input:
    // the rest goes step by step, and the kernels need not look for it.
    if (masks.nul != 0 || p[W] == 0) break;
    const Bits leads = leadsOf<Bits>(masks.lead & ~carry);
    // The window's steps note the rest; a CR is noted from the masks (a
    // kernel that looks its bytes up alone cannot see what follows it).
    noted = noted | loneCr(masks, p);
    out = ops.window(tables, p, masks, leads, static_cast<Bits>(leads << 1 | carry), out, noted);
    carry = leads >> LAST;
    p += W;
  }
  out = ops.settle(tables, out, noted);
  state.noted = state.noted || noted;
  state.lineFeeds += lineFeeds;
  return finishBlock(tables, state, p + carry, end, out);
}

}  // namespace steps
}  // namespace pelmora

#endif

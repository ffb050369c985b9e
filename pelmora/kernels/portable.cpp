// The portable kernel: plain C++, for every processor. Eight bytes that need
// no lookup are copied at once; every other character is one table step.
#include <cstdint>
#include <cstring>

#include "kernels/kernels.hpp"
#include "kernels/walk.hpp"

namespace pelmora {

bool portableRuns() { return true; }

unsigned char* convertPortable(const FastTables& tables, ConversionState& state,
                               const unsigned char* in, std::size_t n, unsigned char* out) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGH = 0x8080808080808080u;
  constexpr std::uint64_t BELOW = 0x0E * ONES;  // NUL, LF and CR all lie below 0x0E

  const unsigned char* p = in;
  const unsigned char* const end = in + n;
  if (!steps::startBlock(tables, state, p, end, out)) return out;
  while (end - p >= 9) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Eight bytes in 0x0E..0x7F are copied as they are.
    if (((word | ((word - BELOW) & ~word)) & HIGH) == 0) {
      std::memcpy(out, p, 8);
      out += 8;
      p += 8;
      continue;
    }
    const FastTables::Entry& entry = steps::stepAt(tables, p);
    if ((entry.meta & FastTables::END) != 0) {
      state.ended = true;
      return out;
    }
    steps::tell(state, entry);
    out = steps::put(out, entry);
    p += steps::advanceOf(entry);
  }
  return steps::finishBlock(tables, state, p, end, out);
}

}  // namespace pelmora

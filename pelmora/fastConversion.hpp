// The fast path of the conversion: lookup tables built once from the loaded
// tables and the line end, and the conversion that pelmora runs over them.
// It gives the same bytes as convertReference (shiftJIStoUTF8.hpp), against
// which it is tested. Nothing here does I/O.
#ifndef PELMORA_FASTCONVERSION_HPP
#define PELMORA_FASTCONVERSION_HPP

#include <cstddef>

#include "shiftJIStoUTF8.hpp"

namespace pelmora {

// Every byte and every pair maps straight to its bytes.
struct FastTables {
  struct Entry {
    unsigned char bytes[3];
    unsigned char length;  // 0..3, or one of the markers below
  };
  static constexpr unsigned char LEAD = 0x80;
  static constexpr unsigned char END = 0x81;
  Entry single[256];
  Entry pair[65536];
  unsigned char isLead[256];  // 1 for the lead bytes, else 0
};
void buildFastTables(FastTables& tables, const char* lineEnd);

// Runs of plain ASCII are copied eight bytes at a time and runs of two-byte
// characters looked up four at a time. out needs outputRoom(n) bytes.
unsigned char* convertFast(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out);

}  // namespace pelmora

#endif

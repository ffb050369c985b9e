// Shift_JIS to UTF-8 conversion over the tables of settingKanji: the plain
// path, one byte at a time through kana and unionKanji. pelmora itself
// converts through the fast path (fastConversion.hpp); shiftJIStoUTF8 and
// convertReference are the plain reference that the fast path is tested
// against. Nothing here does I/O.
#ifndef PELMORA_SHIFTJISTOUTF8_HPP
#define PELMORA_SHIFTJISTOUTF8_HPP

#include <cstddef>

namespace pelmora {

// The two-state machine of one conversion, carried from block to block: a
// lead byte at the end of one block pairs with the first byte of the next.
struct ConversionState {
  bool leadPending = false;
  unsigned char lead = 0;
  bool ended = false;  // a NUL byte was met: the input ends there
  // What the conversion saw for its report (reportScan.hpp), added up over
  // the blocks: noted, when something may need telling (a character the
  // table lacks, a byte copied although it is no character, a lead byte
  // that took a line end, a CR that no LF follows, but for a block's last
  // byte, which the next block decides), so that only such blocks are
  // looked at closely; and the LFs of the input, exact wherever nothing was
  // noted.
  bool noted = false;
  std::size_t lineFeeds = 0;
};

// The most bytes that n input bytes can turn into, plus the one byte of slack
// that the fast path's four-byte stores need.
constexpr std::size_t outputRoom(std::size_t n) { return 3 * n + 1; }

// Converts in[0..n), stopping at a NUL byte, appends at out and returns the
// new end.
unsigned char* convertReference(ConversionState& state, const unsigned char* in, std::size_t n,
                                unsigned char* out, const char* lineEnd);

// Converts the NUL-terminated input into output, NUL-terminated, replacing
// every LF by lineEnd ("\n" or "\r\n"). output needs outputRoom(strlen(input))
// bytes.
void shiftJIStoUTF8(const char* input, char* output, const char* lineEnd);

}  // namespace pelmora

#endif

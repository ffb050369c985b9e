// Whether an input is UTF-8 already: valid UTF-8 from its first byte to its
// last, and how many characters beyond ASCII it holds. The input comes in
// order, a block at a time; the check stops looking at the first byte that
// is no UTF-8, which in Shift_JIS text comes within its first characters.
// Nothing here does I/O.
#ifndef PELMORA_UTF8CHECK_HPP
#define PELMORA_UTF8CHECK_HPP

#include <cstddef>
#include <cstdint>

namespace pelmora {

class Utf8Check {
 public:
  void take(const unsigned char* in, std::size_t n);
  // The end of the input: a character cut short there is no UTF-8.
  void finish();
  bool valid() const { return valid_; }
  // The characters of two to four bytes seen (while valid).
  std::uint64_t multibyte() const { return multibyte_; }

 private:
  bool valid_ = true;
  unsigned need_ = 0;  // continuation bytes still to come
  // The range of the next continuation byte: narrower after E0, ED, F0 and
  // F4, which rules out overlong forms, surrogates and codes past U+10FFFF.
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  std::uint64_t multibyte_ = 0;
};

// The number of characters beyond ASCII from which an input that is valid
// UTF-8 throughout is taken to be UTF-8, not Shift_JIS (docs/design.md says
// how it was measured).
constexpr std::uint64_t UTF8_EVIDENCE = 8;

}  // namespace pelmora

#endif

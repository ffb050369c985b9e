/*
 * Checks UTF-8 incrementally: each take call continues from the need_, low_ and high_ left by the
 * previous block, so a character split across blocks is judged whole, and finish rejects one left
 * unfinished. Once the input is invalid, later takes do nothing.
 */
#include "utf8Check.hpp"

#include <cstring>

namespace pelmora {

void Utf8Check::take(const unsigned char* in, std::size_t n) {
  std::size_t i = 0;
  while (valid_ && i < n) {
    if (need_ == 0) {
      // ASCII eight bytes at a time.
      while (n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & 0x8080808080808080u) != 0) break;
        i += 8;
      }
      if (i == n) break;
      const unsigned char c = in[i++];
      if (c < 0x80) continue;
      low_ = 0x80;
      high_ = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        need_ = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        need_ = 2;
        // After E0 the next byte must be A0 or above, so E0 80 80, an overlong form, fails.
        if (c == 0xE0) low_ = 0xA0;
        if (c == 0xED) high_ = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        need_ = 3;
        if (c == 0xF0) low_ = 0x90;
        if (c == 0xF4) high_ = 0x8F;
      } else {
        valid_ = false;
        break;
      }
      ++multibyte_;
      continue;
    }
    const unsigned char c = in[i++];
    if (c < low_ || c > high_) {
      valid_ = false;
      break;
    }
    // Only the first continuation byte has a narrowed range.
    low_ = 0x80;
    high_ = 0xBF;
    --need_;
  }
}

void Utf8Check::finish() {
  if (need_ != 0) valid_ = false;
}

}  // namespace pelmora

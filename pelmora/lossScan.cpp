#include "lossScan.hpp"

#include "settingKanji.hpp"

namespace pelmora {

void LossScan::take(const unsigned char* in, std::size_t n, bool noted, std::size_t lineFeeds) {
  if (n == 0 || textAfterNul_) {
    offset_ += n;
    return;
  }
  if (crPending_) {
    // The CR that ended the bytes before: an LF here makes it a line end.
    crPending_ = false;
    if (in[0] != '\n') {
      const std::uint64_t lines = lineFeeds_;
      if (loneCrs_.count++ == 0) loneCrs_ = {1, offset_ - 1, lines + 1, {'\r', 0}, 1};
    }
  }
  if (!noted && !leadPending_ && !nul_) {
    offset_ += n;
    lineFeeds_ += lineFeeds;
    // A CR at the end: the conversion left it to the next block. (A CR that
    // is a trail would have been noted with its pair.)
    crPending_ = in[n - 1] == '\r';
    return;
  }
  scan(in, n);
}

void LossScan::scan(const unsigned char* in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = in[i];
    const std::uint64_t at = offset_ + i;
    if (nul_) {
      if (c != 0) {
        textAfterNul_ = true;
        break;
      }
      continue;
    }
    if (leadPending_) {
      leadPending_ = false;
      if (c == 0) {
        // The NUL ends the input: the lead byte had no trail.
        lose(leadOffset_, lead_, 0, 1);
        nul_ = true;
        nulOffset_ = at;
      } else if (c == '\n' || c == '\r' || !kanjiSet(lead_, c)) {
        lose(leadOffset_, lead_, c, 2);
      }
      if (c == '\n') ++lineFeeds_;
      continue;
    }
    if (c == '\n') {
      ++lineFeeds_;
    } else if (c == '\r') {
      if (i + 1 == n) {
        crPending_ = true;
      } else if (in[i + 1] != '\n' && loneCrs_.count++ == 0) {
        loneCrs_ = {1, at, lineFeeds_ + 1, {'\r', 0}, 1};
      }
    } else if (c == 0) {
      nul_ = true;
      nulOffset_ = at;
    } else if (isLead(c)) {
      leadPending_ = true;
      lead_ = c;
      leadOffset_ = at;
    } else if (isKana(c) ? !kanaSet(c) : c == 0x80 || c >= 0xFD) {
      lose(at, c, 0, 1);
    }
  }
  offset_ += n;
}

void LossScan::lose(std::uint64_t offset, unsigned char first, unsigned char second,
                    unsigned length) {
  if (characters_.count++ != 0) return;
  characters_.offset = offset;
  characters_.line = lineFeeds_ + 1;
  characters_.bytes[0] = first;
  characters_.bytes[1] = second;
  characters_.length = length;
}

void LossScan::finish() {
  if (crPending_) {
    crPending_ = false;
    if (loneCrs_.count++ == 0) loneCrs_ = {1, offset_ - 1, lineFeeds_ + 1, {'\r', 0}, 1};
  }
  if (leadPending_) {
    leadPending_ = false;
    lose(leadOffset_, lead_, 0, 1);
  }
}

}  // namespace pelmora

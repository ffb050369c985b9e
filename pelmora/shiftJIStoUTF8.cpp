/*
 * Turns Shift_JIS bytes into UTF-8 one byte at a time, looking up pairs in the two-byte table and
 * katakana bytes in the kana table. convertReference keeps its state in a ConversionState, so a
 * lead byte at the end of one block pairs with the next block's first byte; shiftJIStoUTF8 runs it
 * once over a whole NUL-terminated string.
 */
#include "shiftJIStoUTF8.hpp"

#include <cstring>

#include "settingKanji.hpp"

namespace pelmora {
namespace {

// Copies bytes up to the entry's NUL, so an empty entry writes nothing.
unsigned char* append(unsigned char* out, const char* value) {
  while (*value != '\0') {
    *out++ = static_cast<unsigned char>(*value++);
  }
  return out;
}

}  // namespace

unsigned char* convertReference(ConversionState& state, const unsigned char* in, std::size_t n,
                                unsigned char* out, const char* lineEnd) {
  bool noted = false;
  for (std::size_t i = 0; i < n && !state.ended; ++i) {
    const unsigned char c = in[i];
    if (c == 0) {
      state.ended = true;
      state.leadPending = false;  // a lead byte right before the end is dropped
      noted = true;
    } else if (state.leadPending) {
      // The pending lead takes this byte whatever it is, so an LF here goes through the table
      // instead of becoming lineEnd.
      out = append(out, unionKanji(state.lead, c));
      state.leadPending = false;
      noted = noted || c == '\n' || c == '\r' || !kanjiSet(state.lead, c);
      state.lineFeeds += c == '\n' ? 1 : 0;
    } else if (c == '\n') {
      out = append(out, lineEnd);
      ++state.lineFeeds;
    } else if (c == '\r') {
      // dropped; one that no LF follows is noted (the block's last is left
      // to the report, which sees the next block)
      noted = noted || (i + 1 < n && in[i + 1] != '\n');
    } else if (isLead(c)) {
      state.leadPending = true;
      state.lead = c;
    } else if (isKana(c)) {
      out = append(out, kana[c - FIRST_KANA]);
      noted = noted || !kanaSet(c);
    } else {
      *out++ = c;
      // Bytes 0x80 and 0xFD..0xFF are copied unchanged although they are no character.
      noted = noted || c == 0x80 || c >= 0xFD;
    }
  }
  state.noted = state.noted || noted;
  return out;
}

void shiftJIStoUTF8(const char* input, char* output, const char* lineEnd) {
  ConversionState state;
  // strlen stops at the first NUL, so the NUL branch never runs here; a lead byte last in the
  // input stays pending and is dropped with the state.
  unsigned char* end =
      convertReference(state, reinterpret_cast<const unsigned char*>(input), std::strlen(input),
                       reinterpret_cast<unsigned char*>(output), lineEnd);
  *end = '\0';
}

}  // namespace pelmora

#include "fastConversion.hpp"

#include <cstring>

#include "settingKanji.hpp"

namespace pelmora {

namespace {

// A table value as an entry; values hold at most three bytes.
FastTables::Entry entryOf(const char* value, unsigned char flags) {
  FastTables::Entry entry = {{0, 0, 0}, flags};
  unsigned length = 0;
  while (length < 3 && value[length] != '\0') {
    entry.bytes[length] = static_cast<unsigned char>(value[length]);
    ++length;
  }
  entry.meta = static_cast<unsigned char>(entry.meta | length);
  return entry;
}

constexpr FastTables::Entry END_ENTRY = {{0, 0, 0}, FastTables::END};

constexpr unsigned char NOTE = FastTables::NOTE;

}  // namespace

void buildFastTables(FastTables& tables, const char* lineEnd, bool withByLead) {
  tables.lfPlain = std::strcmp(lineEnd, "\n") == 0;
  tables.crlf = std::strcmp(lineEnd, "\r\n") == 0;
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    FastTables::Entry& entry = tables.single[c];
    if (byte == 0) {
      entry = END_ENTRY;
    } else if (byte == '\n') {
      entry = entryOf(lineEnd, FastTables::LINE);
    } else if (byte == '\r') {
      // The byte after it decides: in the step table (below), or for a
      // block's last byte, the report with the next block.
      entry = entryOf("", 0);
    } else if (isLead(byte)) {
      entry = {{0, 0, 0}, FastTables::LEAD};
    } else if (isKana(byte)) {
      entry = entryOf(kana[byte - FIRST_KANA], kanaSet(byte) ? 0 : NOTE);
    } else {
      const bool copiedRaw = byte == 0x80 || byte >= 0xFD;
      entry = {{byte, 0, 0}, static_cast<unsigned char>(copiedRaw ? 1 | NOTE : 1)};
    }
  }
  for (unsigned index = 0; index < 65536; ++index) {
    const auto first = static_cast<unsigned char>(index);
    const auto second = static_cast<unsigned char>(index >> 8);
    FastTables::Entry& entry = tables.step[index];
    if (!isLead(first)) {
      entry = tables.single[first];
      // A CR before an LF belongs to a line end; any other is looked at.
      if (first == '\r' && second != '\n') entry.meta |= NOTE;
    } else if (second == 0) {
      entry = END_ENTRY;  // a NUL ends the input, also as a trail
    } else {
      // A trail that is a line end swallows it.
      const bool note = second == '\n' || second == '\r' || !kanjiSet(first, second);
      entry =
          entryOf(unionKanji(first, second),
                  static_cast<unsigned char>(note ? FastTables::PAIR | NOTE : FastTables::PAIR));
    }
  }
  if (!withByLead) return;
  // The rows of the other bytes are never looked up, but for one place:
  // LINE_END (below). A CR's step here is its single one, which notes
  // nothing: the kernel notes a CR from its masks. A lead byte alone (never
  // looked up) and a NUL have no output.
  for (unsigned index = 0; index < 65536; ++index) {
    const unsigned lead = index >> 8;
    const FastTables::Entry& entry = lead == 0 ? tables.single[index]
                                     : isLead(static_cast<unsigned char>(lead))
                                         ? tables.step[lead | (index & 0xFF) << 8]
                                         : END_ENTRY;
    FastTables::Entry& packed = tables.byLead[index];
    packed = {{0, 0, 0}, static_cast<unsigned char>(entry.meta & NOTE)};
    for (unsigned k = 0; k < (entry.meta & FastTables::LENGTH); ++k)
      packed.bytes[k] = entry.bytes[k];
  }
  tables.byLead[FastTables::LINE_END] = tables.byLead['\n'];
}

}  // namespace pelmora

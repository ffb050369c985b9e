#include "settingKanji.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pelmora {

char* unionKanjiTable = nullptr;
char kana[KANA_COUNT][ENTRY_SIZE] = {};
const char EMPTY[1] = {'\0'};
const char* const POINTER_TO_EMPTY = EMPTY;

namespace {
// Nothing has been stored in the two-byte table since it was allocated: it
// is still all zero, as a new one would be.
bool untouched = false;

// Which codes of the two-byte table, and which katakana bytes, a line set:
// a bit each. Kept beside the values, which cannot tell an empty value that
// a line set from one that none did.
constexpr std::size_t CODE_COUNT = LAST_CODE - FIRST_CODE + 1;
std::uint8_t kanjiMarks[(CODE_COUNT + 7) / 8] = {};
std::uint64_t kanaMarks = 0;

void markKanji(unsigned entry) {
  kanjiMarks[entry / 8] = static_cast<std::uint8_t>(kanjiMarks[entry / 8] | 1u << (entry % 8));
}
}  // namespace

const char* unionKanji(unsigned char lead, unsigned char trail) {
  const unsigned code = lead * 256u + trail;
  if (unionKanjiTable == nullptr || code < FIRST_CODE || code > LAST_CODE) {
    return POINTER_TO_EMPTY;
  }
  return unionKanjiTable + (code - FIRST_CODE) * ENTRY_SIZE;
}

bool kanjiSet(unsigned char lead, unsigned char trail) {
  const unsigned code = lead * 256u + trail;
  if (unionKanjiTable == nullptr || code < FIRST_CODE || code > LAST_CODE) return false;
  const unsigned entry = code - FIRST_CODE;
  return (kanjiMarks[entry / 8] >> (entry % 8) & 1) != 0;
}

bool kanaSet(unsigned char katakana) {
  return isKana(katakana) && (kanaMarks >> (katakana - FIRST_KANA) & 1) != 0;
}

void settingKana(int katakana, char b0, char b1, char b2) {
  kanaMarks |= std::uint64_t{1} << (katakana - static_cast<int>(FIRST_KANA));
  char* entry = kana[katakana - static_cast<int>(FIRST_KANA)];
  entry[0] = b0;
  entry[1] = b1;
  entry[2] = b2;
  entry[3] = '\0';
}

void settingKanjiBytes(unsigned char lead, unsigned char trail, char b0, char b1, char b2) {
  const char* found = unionKanji(lead, trail);
  if (found == POINTER_TO_EMPTY) {
    return;
  }
  char* entry = unionKanjiTable + (found - unionKanjiTable);
  untouched = false;
  markKanji(static_cast<unsigned>(found - unionKanjiTable) / ENTRY_SIZE);
  entry[0] = b0;
  entry[1] = b1;
  entry[2] = b2;
  entry[3] = '\0';
}

bool allocateTable() {
  if (unionKanjiTable != nullptr && untouched) {
    // An empty table kept from a load that failed (the fixed location had
    // none): the same as a new one, without clearing its bytes again.
    return true;
  }
  releaseTable();
  std::memset(kanjiMarks, 0, sizeof kanjiMarks);
  unionKanjiTable = static_cast<char*>(std::calloc(TABLE_SIZE, 1));
  untouched = unionKanjiTable != nullptr;
  return untouched;
}

void releaseTable() {
  std::free(unionKanjiTable);
  unionKanjiTable = nullptr;
}

void clearKana() {
  std::memset(kana, 0, sizeof kana);
  kanaMarks = 0;
}

void storeTableLine(const unsigned char* line, std::size_t length) {
  // Offsets past the end of the line read as NUL.
  const auto at = [&](std::size_t i) -> char {
    return i < length ? static_cast<char>(line[i]) : '\0';
  };
  const auto byte0 = static_cast<unsigned char>(at(0));
  const auto byte1 = static_cast<unsigned char>(at(1));
  if (byte1 == ',') {
    if (byte0 >= FIRST_KANA && byte0 <= LAST_KANA) {
      settingKana(byte0, at(2), at(3), at(4));
    }
    return;
  }
  settingKanjiBytes(byte0, byte1, at(3), at(4), at(5));
}

namespace {

// Stores the common lines from p on, as many as follow one another before
// stop, and returns where the first other line begins: a two-byte key that
// is no kana line's (its second byte no ','), a separator and three value
// bytes, then CR LF. Such a line is its own single piece, and each of its
// first six bytes is a line byte unless it is an LF (a CR before a byte
// other than LF belongs to the line), so it is stored as storeTableLine
// would store it. The words are loaded from bytes, and their masks too, so
// every test holds in either byte order.
const unsigned char* storeCommonLines(const unsigned char* p, const unsigned char* stop) {
  char* const table = unionKanjiTable;
  if (table == nullptr || stop - p < 8) return p;
  static constexpr unsigned char LFS[8] = {'\n', '\n', '\n', '\n', '\n', '\n', 0, 0};
  static constexpr unsigned char VALUE[4] = {0xFF, 0xFF, 0xFF, 0};  // three bytes, a NUL
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGH = 0x8080808080808080u;
  std::uint64_t lfs;
  std::uint32_t value;
  std::memcpy(&lfs, LFS, 8);
  std::memcpy(&value, VALUE, 4);
  const unsigned char* const last = stop - 8;  // the last place a whole line starts
  untouched = false;
  while (p <= last && p[7] == '\n' && p[6] == '\r' && p[1] != ',') {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t lf = word ^ lfs;  // a zero byte where the line has an LF
    if (((lf - ONES) & ~lf & HIGH) != 0) break;
    const unsigned entry = p[0] * 256u + p[1] - FIRST_CODE;  // wraps below the table
    if (entry <= LAST_CODE - FIRST_CODE) {
      std::uint32_t bytes;
      std::memcpy(&bytes, p + 3, 4);  // the three value bytes and the CR
      bytes &= value;
      std::memcpy(table + entry * ENTRY_SIZE, &bytes, 4);
      markKanji(entry);
    }
    p += 8;
  }
  return p;
}

}  // namespace

void TableReader::feed(const unsigned char* data, std::size_t size) {
  if (ended_) return;
  const unsigned char* p = data;
  // A Ctrl-Z ends the file: nothing after it counts.
  const void* ctrlZ = std::memchr(data, 0x1A, size);
  const unsigned char* const stop =
      ctrlZ != nullptr ? static_cast<const unsigned char*>(ctrlZ) : data + size;
  for (;;) {
    // A line that an earlier block began, byte by byte to its end.
    while (p < stop && (length_ != 0 || crPending_)) takeByte(*p++);
    p = storeCommonLines(p, stop);
    // Whole lines, found at once: a CR right before the LF belongs to the
    // line end, any other CR to the line, and each 63 bytes are a piece.
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
    if (found == nullptr) break;
    const auto* lf = static_cast<const unsigned char*>(found);
    std::size_t n = static_cast<std::size_t>(lf - p);
    if (n > 0 && p[n - 1] == '\r') --n;
    for (std::size_t at = 0; at < n; at += PIECE) {
      storeTableLine(p + at, n - at < PIECE ? n - at : PIECE);
    }
    p = lf + 1;
  }
  // The start of a line that the next block ends.
  while (p < stop) takeByte(*p++);
  if (ctrlZ != nullptr) finish();
}

void TableReader::takeByte(unsigned char c) {
  if (c == 0x1A) {  // Ctrl-Z: the end of a text file
    finish();
    return;
  }
  if (crPending_) {
    crPending_ = false;
    if (c == '\n') {
      endPiece();
      return;
    }
    piece_[length_++] = '\r';
    if (length_ == PIECE) {
      endPiece();
    }
  }
  if (c == '\r') {
    crPending_ = true;
    return;
  }
  if (c == '\n') {
    endPiece();
    return;
  }
  piece_[length_++] = c;
  if (length_ == PIECE) {
    endPiece();
  }
}

void TableReader::finish() {
  if (ended_) {
    return;
  }
  if (crPending_) {
    crPending_ = false;
    piece_[length_++] = '\r';
  }
  if (length_ > 0) {
    endPiece();
  }
  ended_ = true;
}

void TableReader::endPiece() {
  storeTableLine(piece_, length_);
  length_ = 0;
}

}  // namespace pelmora

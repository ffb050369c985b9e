// The table loader over arbitrary file bytes, fed in two pieces cut where the
// input says, against a plain model of the file format written here: both
// tables hold exactly the model's bytes, and lookups at and past the table's
// ends are right. No fast table is built and the table is allocated once, so
// that each input is cheap; 512 bytes of input (-max_len=512, as CI runs it)
// hold eight lines of 63 bytes, more than the format needs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "settingKanji.hpp"

using namespace pelmora;

namespace {

// The file as lines (text rules: Ctrl-Z ends it, CR LF and LF end a line, a
// lone CR is a byte of the line), each cut into pieces of 63 bytes.
std::vector<std::string> pieces(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> all;
  std::string line;
  const auto endLine = [&] {
    for (std::size_t at = 0; at < line.size(); at += 63) all.push_back(line.substr(at, 63));
    line.clear();
  };
  std::size_t i = 0;
  for (; i < size && data[i] != 0x1A; ++i) {
    if (data[i] == '\n') {
      endLine();
      continue;
    }
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    line += static_cast<char>(data[i]);
  }
  if (!line.empty()) endLine();
  return all;
}

// What the model stores: the offset of an entry in the two tables (the
// two-byte table's TABLE_SIZE bytes, then the kana entries) and its four
// bytes, as the loader stores them (three bytes of the piece, past its end
// NUL, then NUL); a later piece for the same entry wins.
std::map<std::size_t, std::string> model(const std::uint8_t* data, std::size_t size) {
  std::map<std::size_t, std::string> entries;
  for (const std::string& piece : pieces(data, size)) {
    const auto at = [&piece](std::size_t k) { return k < piece.size() ? piece[k] : '\0'; };
    const auto first = static_cast<unsigned char>(at(0));
    const auto second = static_cast<unsigned char>(at(1));
    if (second == ',') {
      if (first < FIRST_KANA || first > LAST_KANA) continue;
      entries[TABLE_SIZE + (first - FIRST_KANA) * ENTRY_SIZE] = {at(2), at(3), at(4), '\0'};
    } else {
      const unsigned code = first * 256u + second;
      if (code < FIRST_CODE || code > LAST_CODE) continue;
      entries[(code - FIRST_CODE) * ENTRY_SIZE] = {at(3), at(4), at(5), '\0'};
    }
  }
  return entries;
}

// Loads the bytes fed in two pieces cut at cut and checks the tables against
// the model: each entry the model sets holds its bytes (and is then cleared
// here), after which both tables must be all zero.
void loadAndCheck(const std::uint8_t* data, std::size_t size, std::size_t cut,
                  const std::map<std::size_t, std::string>& expected) {
  static const std::vector<char> zeros(TABLE_SIZE);
  // One table for the whole run, allocated (all zero) once: each check
  // below leaves it all zero again, as a fresh one.
  static const bool allocated = allocateTable();
  if (!allocated) std::abort();
  TableReader reader;
  reader.feed(data, cut);
  reader.feed(data + cut, size - cut);
  reader.finish();
  if (unionKanji(0x81, 0x3F) != POINTER_TO_EMPTY || unionKanji(0xFC, 0xFD) != POINTER_TO_EMPTY ||
      unionKanji(0xFF, 0xFF) != POINTER_TO_EMPTY || unionKanji(0x81, 0x40) != unionKanjiTable ||
      unionKanji(0xFC, 0xFC) != unionKanjiTable + TABLE_SIZE - ENTRY_SIZE || EMPTY[0] != '\0') {
    std::abort();
  }
  for (const auto& [offset, bytes] : expected) {
    char* entry =
        offset < TABLE_SIZE ? unionKanjiTable + offset : &kana[0][0] + (offset - TABLE_SIZE);
    if (std::memcmp(entry, bytes.data(), ENTRY_SIZE) != 0) std::abort();
    std::memset(entry, 0, ENTRY_SIZE);
  }
  if (std::memcmp(unionKanjiTable, zeros.data(), TABLE_SIZE) != 0 ||
      std::memcmp(kana, zeros.data(), sizeof kana) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes in two pieces, cut where the first byte says (the whole file
  // in one piece among them): the reader must not care where blocks end.
  loadAndCheck(data, size, size == 0 ? 0 : data[0] % (size + 1), model(data, size));
  return 0;
}

#include "conversionTable.hpp"

#include <cerrno>
#include <cstdio>

#include "settingKanji.hpp"

namespace pelmora {

int conversionTable(const char* conversion_table) {
  if (!allocateTable()) {
    std::fputs(TABLE_ALLOCATION_FAILED, stderr);
    return 0;
  }
  // Read as bytes: TableReader applies the text-file rules itself, the same
  // on every platform.
  std::FILE* file = std::fopen(conversion_table, "rb");
  if (file == nullptr) {
    std::fputs(TABLE_OPEN_FAILED, stderr);
    return 0;
  }
  // The blocks below are read straight into place: the stream needs no
  // buffer of its own.
  std::setvbuf(file, nullptr, _IONBF, 0);
  TableReader reader;
  // The bundled table in five reads; a larger block costs more in pages of
  // stack first touched than it saves in reads.
  unsigned char block[1 << 14];
  bool first = true;
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    if (got == 0 && first && std::ferror(file) != 0 && errno == EISDIR) {
      // Some systems open a directory for reading and fail only on the first
      // read; that is a table that cannot be opened, as elsewhere. Any other
      // error of the first read is a read error.
      std::fclose(file);
      std::fputs(TABLE_OPEN_FAILED, stderr);
      return 0;
    }
    first = false;
    if (std::ferror(file) != 0) {
      std::fclose(file);
      allocateTable();  // empty again, as after a failed open
      clearKana();
      std::fputs(TABLE_READ_FAILED, stderr);
      return 0;
    }
    reader.feed(block, got);
    if (got < sizeof block) {
      break;  // the end of the file
    }
  }
  reader.finish();
  std::fclose(file);
  return 1;
}

}  // namespace pelmora

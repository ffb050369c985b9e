// klep: writes remove_e.txt, the names of the entries that match its fifteen
// built-in patterns or the patterns of a pattern file, with "-x" only those
// smaller than a byte limit. It deletes nothing itself.
#include <cstdio>
#include <string>

#include "klepCore.hpp"
#include "listFile.hpp"
#include "search.hpp"

#ifdef _WIN32
// Patterns reach klep as typed: the C run-time must not expand them.
extern "C" {
int _dowildcard = 0;
}
#endif

namespace {

using namespace klep;

const char* const LIST_FILE = "remove_e.txt";

// Fills the set from the pattern file; false when it cannot be opened or
// read whole (a set read in part would list what was never asked for).
bool readPatternFile(const char* name, PatternSet& set) {
  std::FILE* file = std::fopen(name, "rb");  // PatternReader applies the text rules
  if (file == nullptr) {
    return false;
  }
  PatternReader reader(set);
  unsigned char block[4096];
  bool first = true;
  while (!reader.done()) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    if (got == 0 && first && std::ferror(file) != 0) {
      // A directory opens on some systems and fails at the first read; it
      // is a pattern file that cannot be opened, as on Windows.
      std::fclose(file);
      return false;
    }
    first = false;
    if (std::ferror(file) != 0) {
      std::fclose(file);
      return false;
    }
    reader.feed(block, got);
    if (got < sizeof block) {
      break;
    }
  }
  reader.finish();
  std::fclose(file);
  return true;
}

// Names what failed on a line of its own.
int failed(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

int writeList(const PatternSet& set, bool sizeFilter, int sizeLimit) {
  ListFile list;  // CR LF written by listLine
  if (!list.open(LIST_FILE)) {
    return failed(LIST_FILE);
  }
  const auto limit = static_cast<std::uint32_t>(sizeLimit);
  LastDirectory last;
  bool written = true;
  const char* failedPattern = nullptr;  // whose directory could not be listed
  for (int row = 0; row < set.patternCount && written && failedPattern == nullptr; ++row) {
    const char* pattern = set.patternTable[row];
    if (pattern[0] == '\0') {
      break;  // an empty row ends the set
    }
    Search search(pattern, sizeFilter, last);
    SearchRecord record;
    while (written && search.next(record)) {
      if (!sizeFilter || record.size < limit) {
        const std::string line = listLine(record.name.c_str());
        written = list.write(line.data(), line.size());
      }
    }
    if (search.failed()) failedPattern = pattern;
  }
  // A list that lacks the names of a listing that failed is no list: it is
  // left empty, which deletes nothing.
  if (!written) {
    list.abandon();
    return failed(LIST_FILE);
  }
  if (failedPattern != nullptr) {
    list.abandon();
    return failed(failedPattern);
  }
  if (!list.keep()) {
    return failed(LIST_FILE);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Invocation run = parseCommandLine(argc, argv);
  PatternSet set;
  switch (run.action) {
    case Invocation::VERSION:
      std::fputs(versionText().c_str(), stderr);
      return 1;
    case Invocation::PATTERN_FILE:
      if (!readPatternFile(run.patternFile, set)) {
        return failed(run.patternFile);
      }
      break;
    case Invocation::BUILTIN:
    case Invocation::SIZE_FILTER:
      setBuiltinPatterns(set);
      break;
  }
  return writeList(set, run.action == Invocation::SIZE_FILTER, run.sizeLimit);
}

// klep: writes remove_e.txt, the names of the entries that match its fifteen
// built-in patterns or the patterns of a pattern file, with "-x" only those
// smaller than a byte limit. It deletes nothing itself.
#include <cstdint>
#include <cstdio>
#include <new>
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

// The pattern file, open until the list is: the list is never written over
// it.
class PatternFile {
 public:
  explicit PatternFile(const char* name) : file_(std::fopen(name, "rb")) {}
  ~PatternFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  PatternFile(const PatternFile&) = delete;
  PatternFile& operator=(const PatternFile&) = delete;
  std::FILE* get() const { return file_; }

  // Fills the set; false when the file cannot be opened or read whole (a
  // set read in part would list what was never asked for).
  bool read(PatternSet& set) {
    if (file_ == nullptr) {
      return false;
    }
    PatternReader reader(set);  // it applies the text rules
    unsigned char block[4096];
    while (!reader.done()) {
      const std::size_t got = std::fread(block, 1, sizeof block, file_);
      // A failed read leaves the set in part. A directory opens on some
      // systems and fails at the first read: a pattern file that cannot be
      // opened, as on Windows.
      if (std::ferror(file_) != 0) {
        return false;
      }
      reader.feed(block, got);
      if (got < sizeof block) {
        break;
      }
    }
    reader.finish();
    return true;
  }

 private:
  std::FILE* file_;
};

// Names what failed on a line of its own.
int failed(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// Lists the set's matches into the list; patterns is the pattern file, still
// open (null with the built-in patterns).
int writeList(const PatternSet& set, bool sizeFilter, int sizeLimit, std::FILE* patterns) {
  ListFile list;  // CR LF written by listLine
  if (!list.open(LIST_FILE, patterns)) {
    return failed(LIST_FILE);
  }
  const auto limit = static_cast<std::uint64_t>(sizeLimit);
  bool written = true;
  const char* failedPattern = nullptr;  // whose directory could not be listed
  int row = 0;
  try {
    LastDirectory last;
    for (; row < set.patternCount && written && failedPattern == nullptr; ++row) {
      const char* pattern = set.patternTable[row];
      if (pattern[0] == '\0') {
        break;  // an empty row ends the set
      }
      Search search(pattern, sizeFilter, last);
      SearchRecord record;
      while (written && search.next(record)) {
        if (sizeFilter && record.size >= limit) continue;
        if (!fitsOnALine(record.name.c_str())) {
          // On a line of its own it would stand for other names.
          std::fputs(unlistedNotice(record.name.c_str()).c_str(), stderr);
          continue;
        }
        const std::string line = listLine(record.name.c_str());
        written = list.write(line.data(), line.size());
      }
      if (search.failed()) failedPattern = pattern;
    }
  } catch (const std::bad_alloc&) {
    failedPattern = set.patternTable[row];  // the listing ran out of memory there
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
    case Invocation::PATTERN_FILE: {
      PatternFile file(run.patternFile);
      if (!file.read(set)) {
        return failed(run.patternFile);
      }
      return writeList(set, false, run.sizeLimit, file.get());
    }
    case Invocation::BUILTIN:
    case Invocation::SIZE_FILTER:
      setBuiltinPatterns(set);
      break;
  }
  return writeList(set, run.action == Invocation::SIZE_FILTER, run.sizeLimit, nullptr);
}

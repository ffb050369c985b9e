// The directory search on POSIX systems. A pattern's directory part, up to
// its last "/", names the directory searched (else the current one); its last
// component is matched by matchWildcard against every entry, "." and ".."
// included. A size is the entry's (a link's target's) whole size; a
// directory counts as 0, as Windows reports it, and so does a link
// that leads nowhere. Entries come in the order the system gives them.
//
// A directory that does not exist (or a pattern that cannot name one)
// yields nothing; one that exists but cannot be opened or read to its end,
// or an entry whose size cannot be read, is a failed listing: a list
// without what it could not see would look whole.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "search.hpp"

// Files of 2 GiB and more open and measure on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "the build asks for 64-bit file offsets (_FILE_OFFSET_BITS=64)");
#include "wildcard.hpp"

namespace klep {

// The names of the directory searched last, kept while they fit in LIMIT
// bytes: reading them from memory spares the system a pass over the
// directory for each pattern. A directory larger than that is read afresh
// for every search, so the memory used stays small however many entries
// there are (2 MiB hold 100,000 names of 20 bytes).
struct LastDirectory::Names {
  static constexpr std::size_t LIMIT = std::size_t{2} << 20;
  std::string directory;
  std::string names;  // each name followed by a NUL
  bool complete = false;
};

LastDirectory::LastDirectory() : names_(std::make_unique<Names>()) {}
LastDirectory::~LastDirectory() = default;

struct Search::State {
  DIR* dir = nullptr;  // null: the search yields nothing
  std::string component;
  bool wantSize = false;
  LastDirectory::Names* last = nullptr;
  bool fromMemory = false;  // the names come from last, not from dir
  bool recording = false;   // the names read go into last
  bool failed = false;
  std::size_t position = 0;

  ~State() {
    if (dir != nullptr) closedir(dir);
  }

  const char* nextName() {
    if (fromMemory) {
      if (position >= last->names.size()) return nullptr;
      const char* name = last->names.c_str() + position;
      position += std::strlen(name) + 1;
      return name;
    }
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // The end of the listing, or (errno set) a failure: only a whole
      // listing may serve later searches.
      failed = errno != 0;
      last->complete = recording && !failed;
      return nullptr;
    }
    if (recording) {
      const std::size_t length = std::strlen(entry->d_name) + 1;
      if (last->names.size() + length > LastDirectory::Names::LIMIT) {
        recording = false;
        last->names.clear();
        last->names.shrink_to_fit();
      } else {
        last->names.append(entry->d_name, length);
      }
    }
    return entry->d_name;
  }

  // The entry's size; false when it has none to give: the entry is gone
  // since it was listed (it is skipped), or its size cannot be read (the
  // listing has failed).
  bool sizeOf(const char* name, std::uint64_t& size) {
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, 0) != 0) {
      if (errno != ENOENT && errno != ELOOP) {
        failed = true;
        return false;
      }
      // A link that leads nowhere, or round in a circle, counts as 0.
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        failed = errno != ENOENT;
        return false;
      }
      size = 0;
      return true;
    }
    size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
  }
};

Search::Search(const char* pattern, bool wantSize, LastDirectory& last)
    : state_(std::make_unique<State>()) {
  const std::size_t start = lastComponent(pattern, false);
  std::string directory(pattern, start);
  if (directory.empty()) directory = ".";
  State& s = *state_;
  s.dir = opendir(directory.c_str());
  if (s.dir == nullptr) {
    // A directory that is not there, or a name that cannot be one, holds
    // nothing; any other failure (no permission, no descriptor or memory
    // left, a read error) leaves entries unseen.
    s.failed = errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG && errno != ELOOP;
    return;
  }
  s.component = pattern + start;
  s.wantSize = wantSize;
  s.last = &last.names();
  s.fromMemory = s.last->complete && s.last->directory == directory;
  if (!s.fromMemory) {
    // This search records the directory anew as it reads it.
    s.last->directory = directory;
    s.last->names.clear();
    s.last->complete = false;
    s.recording = true;
  }
}

Search::~Search() = default;

bool Search::next(SearchRecord& record) {
  State& s = *state_;
  if (s.dir == nullptr) return false;
  while (const char* name = s.nextName()) {
    if (!matchWildcard(s.component.c_str(), name)) continue;
    record.size = 0;
    if (s.wantSize && !s.sizeOf(name, record.size)) {
      if (s.failed) return false;
      continue;
    }
    record.name = name;
    return true;
  }
  return false;
}

bool Search::failed() const { return state_->failed; }

}  // namespace klep

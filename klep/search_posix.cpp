// The directory search on POSIX systems. A pattern's directory part, up to
// its last "/", names the directory searched (else the current one); its last
// component is matched by matchWildcard against every entry, "." and ".."
// included. A size is the entry's (a link's target's) size in its low 32
// bits; a directory counts as 0, as Windows reports it, and an entry whose
// size cannot be read still counts, with size 0. Entries come in the order
// the system gives them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "search.hpp"
#include "wildcard.hpp"

namespace klep {

// The names of the directory searched last, kept while they fit in
// LISTING_LIMIT bytes: klep searches the same directory once per pattern, and
// reading it from memory spares the system a pass over the directory each
// time. A directory larger than that is read afresh for every search, so the
// memory used stays bounded however many entries there are.
struct Searcher::Memory {
  static constexpr std::size_t LISTING_LIMIT = std::size_t{16} << 20;
  std::string directory;
  std::string names;  // each name followed by a NUL
  bool complete = false;
};

namespace {

class PosixSearch final : public Search {
 public:
  using Listing = Searcher::Memory;

  PosixSearch(DIR* dir, std::string component, bool wantSize, Listing& listing, bool fromListing)
      : dir_(dir),
        component_(std::move(component)),
        wantSize_(wantSize),
        listing_(listing),
        fromListing_(fromListing),
        recording_(!fromListing) {}
  ~PosixSearch() override { closedir(dir_); }
  PosixSearch(const PosixSearch&) = delete;
  PosixSearch& operator=(const PosixSearch&) = delete;

  bool next(SearchRecord& record) override {
    while (const char* name = nextName()) {
      if (matchWildcard(component_.c_str(), name)) {
        record.name = name;
        record.size = wantSize_ ? sizeOf(name) : 0;
        return true;
      }
    }
    return false;
  }

 private:
  const char* nextName() {
    if (fromListing_) {
      if (position_ >= listing_.names.size()) {
        return nullptr;
      }
      const char* name = listing_.names.c_str() + position_;
      position_ += std::strlen(name) + 1;
      return name;
    }
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
      // The whole directory went by: later searches may read the listing.
      listing_.complete = recording_;
      return nullptr;
    }
    if (recording_) {
      const std::size_t length = std::strlen(entry->d_name) + 1;
      if (listing_.names.size() + length > Listing::LISTING_LIMIT) {
        recording_ = false;
        listing_.names.clear();
        listing_.names.shrink_to_fit();
      } else {
        listing_.names.append(entry->d_name, length);
      }
    }
    return entry->d_name;
  }

  std::uint32_t sizeOf(const char* name) const {
    struct stat st;
    if (fstatat(dirfd(dir_), name, &st, 0) != 0 || S_ISDIR(st.st_mode)) {
      return 0;
    }
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(st.st_size) & 0xFFFFFFFFu);
  }

  DIR* dir_;
  std::string component_;
  bool wantSize_;
  Listing& listing_;
  bool fromListing_;
  bool recording_;
  std::size_t position_ = 0;
};

}  // namespace

Searcher::Searcher() : memory_(std::make_unique<Memory>()) {}
Searcher::~Searcher() = default;

SearchHandle Searcher::findFirst(const char* pattern, bool wantSize, SearchRecord& record) {
  const std::size_t start = lastComponent(pattern, false);
  std::string directory(pattern, start);
  if (directory.empty()) {
    directory = ".";
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return nullptr;
  }
  Memory& listing = *memory_;
  const bool fromListing = listing.complete && listing.directory == directory;
  if (!fromListing) {
    // This search records the directory anew as it reads it.
    listing.directory = directory;
    listing.names.clear();
    listing.complete = false;
  }
  SearchHandle search =
      std::make_unique<PosixSearch>(dir, pattern + start, wantSize, listing, fromListing);
  if (!search->next(record)) {
    return nullptr;
  }
  return search;
}

}  // namespace klep

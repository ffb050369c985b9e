// The directory search klep lists from: a search is opened for a pattern,
// yields its matching entries one at a time until there are none, and is
// closed when it goes out of scope. On Windows it is the platform's own
// search; elsewhere a small one over opendir/readdir with the same rules
// (search_posix.cpp).
#ifndef KLEP_SEARCH_HPP
#define KLEP_SEARCH_HPP

#include <cstdint>
#include <memory>
#include <string>

namespace klep {

// What a search gives for each entry: its own name, without the pattern's
// directory part, and its whole size in bytes.
struct SearchRecord {
  std::string name;
  std::uint64_t size = 0;
};

// The names of the directory searched last, shared by the searches of one
// run: klep searches the same directory once per pattern, and the POSIX
// search reads it from memory after the first time. The Windows search keeps
// nothing.
class LastDirectory {
 public:
  LastDirectory();
  ~LastDirectory();
  LastDirectory(const LastDirectory&) = delete;
  LastDirectory& operator=(const LastDirectory&) = delete;

  struct Names;  // defined beside each platform's search
  Names& names() { return *names_; }

 private:
  std::unique_ptr<Names> names_;
};

class Search {
 public:
  // Opens a search for the pattern: its directory part (else the current
  // directory) is searched for the entries its last part matches. A pattern
  // that matches nothing or whose directory does not exist yields nothing;
  // a directory that exists but cannot be searched fails (failed()).
  // Sizes are read only when wantSize is set; otherwise they are 0.
  Search(const char* pattern, bool wantSize, LastDirectory& last);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The next match, or false when there is none (or the listing failed).
  bool next(SearchRecord& record);
  // The directory could not be searched, or its listing failed part of the
  // way, or an entry's size could not be read: the search has not seen
  // every entry.
  bool failed() const;

  struct State;  // the platform's open search

 private:
  std::unique_ptr<State> state_;
};

}  // namespace klep

#endif

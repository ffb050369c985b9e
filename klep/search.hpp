// The directory search klep lists from: find first, find next, close. On
// Windows the platform's own; elsewhere a small one over opendir/readdir
// with the same rules (search_posix.cpp).
#ifndef KLEP_SEARCH_HPP
#define KLEP_SEARCH_HPP

#include <cstdint>
#include <memory>
#include <string>

namespace klep {

// What a search gives for each entry: its own name, without the pattern's
// directory part, and its size in bytes as an unsigned 32-bit value.
struct SearchRecord {
  std::string name;
  std::uint32_t size = 0;
};

// One open search. Destroying it closes the search.
class Search {
 public:
  Search() = default;
  virtual ~Search() = default;
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  // The next match, or false when there is none.
  virtual bool next(SearchRecord& record) = 0;
};
using SearchHandle = std::unique_ptr<Search>;

// Runs the searches of one klep run, one open at a time. The POSIX search
// keeps the names of the directory it read last, so that the next pattern's
// search of the same directory reads them from memory.
class Searcher {
 public:
  Searcher();
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // Starts a search and fills the record with the first match; null when
  // nothing matches or the pattern cannot be used. Sizes are read only when
  // wantSize is set; otherwise the record's size is 0. The search must be
  // closed before the next one starts.
  SearchHandle findFirst(const char* pattern, bool wantSize, SearchRecord& record);

  // What the platform's search keeps between searches; defined beside it.
  struct Memory;

 private:
  std::unique_ptr<Memory> memory_;
};

// The next match of an open search, or false when there is none.
inline bool findNext(Search& search, SearchRecord& record) { return search.next(record); }

}  // namespace klep

#endif

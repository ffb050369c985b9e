// The directory search on Windows: the platform's own FindFirstFileA,
// FindNextFileA and FindClose, which search the directory that the pattern
// names. Of what they return, only the entries whose long names match by
// klep's own rules are taken (longNameMatches): the system's search also
// matches short names, so "*.tmp" would find report.tmpl (REPORT~1.TMP).
#include <windows.h>

#include "search.hpp"
#include "wildcard.hpp"

namespace klep {

namespace {

// Whether a search that found nothing failed only because nothing is there:
// no match, no such folder or drive, a name the system cannot take, or a
// file where a folder was named. Anything else (access denied, too many open
// files, no memory, a failing disk) is a listing that failed.
bool nothingThere(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The platform keeps nothing between searches.
struct LastDirectory::Names {};

LastDirectory::LastDirectory() : names_(std::make_unique<Names>()) {}
LastDirectory::~LastDirectory() = default;

struct Search::State {
  std::string pattern;
  HANDLE handle = INVALID_HANDLE_VALUE;  // the search yields nothing
  WIN32_FIND_DATAA data{};
  bool pending = false;  // data holds a match not yet taken (the first)
  bool failed = false;

  ~State() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

Search::Search(const char* pattern, bool /*wantSize*/, LastDirectory& /*last*/)
    : state_(std::make_unique<State>()) {
  state_->pattern = pattern;
  state_->handle = FindFirstFileA(pattern, &state_->data);
  state_->pending = state_->handle != INVALID_HANDLE_VALUE;
  if (!state_->pending) state_->failed = !nothingThere(GetLastError());
}

Search::~Search() = default;

bool Search::next(SearchRecord& record) {
  State& s = *state_;
  if (s.handle == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!s.pending && !FindNextFileA(s.handle, &s.data)) {
      s.failed = GetLastError() != ERROR_NO_MORE_FILES;  // else the end of the list
      return false;
    }
    s.pending = false;
    if (longNameMatches(s.pattern.c_str(), s.data.cFileName)) break;
  }
  record.name = s.data.cFileName;
  record.size = (std::uint64_t{s.data.nFileSizeHigh} << 32) | s.data.nFileSizeLow;
  return true;
}

bool Search::failed() const { return state_->failed; }

}  // namespace klep

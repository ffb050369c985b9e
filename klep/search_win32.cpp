// The directory search on Windows: the platform's own FindFirstFileA,
// FindNextFileA and FindClose, which match "*" and "?" without regard to
// case and search the directory that the pattern names.
#include <windows.h>

#include "search.hpp"

namespace klep {

namespace {

void take(const WIN32_FIND_DATAA& data, SearchRecord& record) {
  record.name = data.cFileName;
  record.size = static_cast<std::uint32_t>(data.nFileSizeLow);
}

class WindowsSearch final : public Search {
 public:
  explicit WindowsSearch(HANDLE handle) : handle_(handle) {}
  ~WindowsSearch() override { FindClose(handle_); }
  WindowsSearch(const WindowsSearch&) = delete;
  WindowsSearch& operator=(const WindowsSearch&) = delete;

  bool next(SearchRecord& record) override {
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(handle_, &data)) {
      return false;
    }
    take(data, record);
    return true;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// The platform keeps nothing between searches.
struct Searcher::Memory {};

Searcher::Searcher() : memory_(std::make_unique<Memory>()) {}
Searcher::~Searcher() = default;

SearchHandle Searcher::findFirst(const char* pattern, bool /*wantSize*/, SearchRecord& record) {
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(pattern, &data);
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  take(data, record);
  return std::make_unique<WindowsSearch>(handle);
}

}  // namespace klep

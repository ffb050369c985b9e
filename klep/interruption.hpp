// What an interruption does while klep writes its list: a signal (POSIX), or
// Ctrl-C, Ctrl-Break or the closing of the console window (Windows). Before
// the list is created it does what it always did, and an existing list is
// left as it was. From the moment the list is created until it has been
// closed, it first leaves the list empty, as a failed write does (a list cut
// short could end inside a name), then lets the process end as the
// interruption ends it. The platform's calls (interruption_posix.cpp,
// interruption_win32.cpp).
#ifndef KLEP_INTERRUPTION_HPP
#define KLEP_INTERRUPTION_HPP

#include <cstdio>

namespace klep {

// At start-up: an interruption that the process ignored from its start stays
// ignored, and a file-size limit makes a write fail instead of ending the
// process.
void prepareInterruptions();

// The list file, which an interruption leaves empty. One at a time.
class GuardedList {
 public:
  // Creates or empties name for writing ("wb").
  explicit GuardedList(const char* name);
  ~GuardedList();
  GuardedList(const GuardedList&) = delete;
  GuardedList& operator=(const GuardedList&) = delete;

  // The open list, or null when it could not be created.
  std::FILE* file() const { return file_; }
  // Closes the list; false when the close fails. From then on an
  // interruption leaves it alone.
  bool close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace klep

#endif

// remove_e.txt, one owner from its creation to the decision on it: written,
// then kept (the listing succeeded) or left empty (it failed: a list cut
// short could end inside a name, and a batch file that deletes what it lists
// would then delete a file whose name is a prefix of that one). It is
// emptied through what the run has open, never by opening its name again.
//
// One run writes a regular list at a time: it is locked, by what is open,
// from before it is emptied until it is closed, and a run that finds it
// locked leaves it alone.
//
// An interruption between the creation and the end of the decision (a
// signal whose default action ends the process; on Windows Ctrl-C,
// Ctrl-Break or the closing of the console window) leaves a regular list
// empty as a failure does, then ends the process as it would have ended it.
// Before the list is created an interruption does what it always did, and
// an existing list is left as it was. A list that is no regular file (a
// FIFO, a device) is written as it is and never guarded. The platform's
// calls (listFile_posix.cpp, listFile_win32.cpp; pelmora/output_*.cpp is the
// near twin, kept in step with these).
#ifndef KLEP_LISTFILE_HPP
#define KLEP_LISTFILE_HPP

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace klep {

class ListFile {
 public:
  ListFile() = default;
  // Leaves a list that was neither kept nor abandoned empty.
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // Creates name, or empties it, for writing. False when that fails, and
  // when it is refused untouched: the file is the pattern file, open as
  // patternFile (compared by what is open, not by name; null: none), or
  // another run holds it (a regular list is locked for the whole run).
  bool open(const char* name, std::FILE* patternFile);
  // Adds data to the list; false when a write has failed.
  bool write(const char* data, std::size_t size) {
    if (size > sizeof buffer_ - used_) {
      if (!flush()) return false;
      if (size > sizeof buffer_) return writeOut(data, size);
    }
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return true;
  }
  // The listing succeeded: everything is written and the list closed. False
  // when a write or the close fails; the list is then left empty.
  bool keep();
  // The listing failed: the list is left empty.
  void abandon();

 private:
  bool flush() {
    const bool wrote = writeOut(buffer_, used_);
    used_ = 0;
    return wrote;
  }
  // Writes all of data to the file (the platform's call).
  bool writeOut(const char* data, std::size_t size);

  bool open_ = false;
  std::size_t used_ = 0;
  char buffer_[1 << 14];
};

}  // namespace klep

#endif

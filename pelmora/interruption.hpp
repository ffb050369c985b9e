// What an interruption does to a run: a signal (POSIX), or Ctrl-C,
// Ctrl-Break or the closing of the console window (Windows). Before the
// output is opened it does what it always did. From the moment the output
// exists until it has been closed, it first removes the output by the rule
// of a failed run (a regular file that the run created or emptied), then
// lets the process end as the interruption ends it, so that the status a
// shell or a batch file sees is the one it always saw. The platform's calls
// (interruption_posix.cpp, interruption_win32.cpp).
#ifndef PELMORA_INTERRUPTION_HPP
#define PELMORA_INTERRUPTION_HPP

#include <cstdio>

namespace pelmora {

// At start-up: an interruption that the process ignored from its start
// (nohup, an inherited ignore) stays ignored; and a file-size limit makes a
// write fail, so that the failed write is told, instead of ending the
// process.
void prepareInterruptions();

// The run's output, the one file that an interruption removes. One at a
// time.
class GuardedOutput {
 public:
  // Opens name for writing ("wb"), which creates it or empties it;
  // removable says whether a failed run removes it.
  GuardedOutput(const char* name, bool removable);
  // Closes the output when it is still open; a failed run has removed it.
  ~GuardedOutput();
  GuardedOutput(const GuardedOutput&) = delete;
  GuardedOutput& operator=(const GuardedOutput&) = delete;

  // The open output, or null when it could not be opened.
  std::FILE* file() const { return file_; }
  // Closes the output; false when the close fails. From then on an
  // interruption leaves it alone.
  bool close();

 private:
  std::FILE* file_ = nullptr;
};

#ifdef _WIN32
// Whether a console event ends the run (and removes the output): Ctrl-C,
// Ctrl-Break and the closing of the console window.
bool consoleEventEndsRun(unsigned long event);
#endif

}  // namespace pelmora

#endif

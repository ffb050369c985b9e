// The run's output, one owner from its open to the decision on it: opened
// (after the checks that keep the input safe), written, then kept (the run
// succeeded) or abandoned (it failed). A regular output is locked from before
// it is emptied until it is closed, so that one run at a time writes it. Abandoning follows the
// rule of a failed run: an output that is a regular file under its own name (one the run created or
// emptied) is emptied through what the run has open, then its name is removed if it still names
// that file; anything else (a device, a pipe, a symbolic link) is only closed.
//
// An interruption between the open and the end of the decision (a signal
// whose default action ends the process; on Windows Ctrl-C, Ctrl-Break or
// the closing of the console window) abandons a regular output as a failed
// run does and then ends the process as it would have ended it, so that a
// shell or a batch file sees the status it always saw. Before the output is
// opened an interruption does what it always did. The platform's calls
// (output_posix.cpp, output_win32.cpp; klep/listFile_*.cpp is the list's
// near twin, kept in step with these).
#ifndef PELMORA_OUTPUT_HPP
#define PELMORA_OUTPUT_HPP

#include <cstddef>
#include <cstdio>

namespace pelmora {

class Output {
 public:
  enum class Opened {
    YES,
    // Refused: the output names the input (the same file under any name,
    // the same FIFO, the same block device), or cannot be asked about, or
    // cannot be opened, or is a regular file that another run is writing
    // (it holds the file's lock). Nothing was written, and the input is
    // untouched.
    NO,
  };

  Output() = default;
  // Abandons an output that was neither kept nor abandoned.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens name for writing, which creates it or empties it, unless it is
  // the input, which is open as input (compared by what is open, not by
  // name), or the system cannot say what name is. One output at a time.
  Opened open(const char* name, std::FILE* input);
  // Writes all of data; false when that fails. From any thread, one at a
  // time.
  bool write(const unsigned char* data, std::size_t size);
  // The run succeeded: the output is closed and kept. False when the close
  // fails; the output is then abandoned.
  bool keep();
  // The run failed.
  void abandon();

 private:
  bool open_ = false;
};

#ifdef _WIN32
// Whether a console event ends the run (and abandons the output): Ctrl-C,
// Ctrl-Break and the closing of the console window.
bool consoleEventEndsRun(unsigned long event);
// What the run does on such an event, as the console calls it on a thread
// of its own (for the tests, which cannot send every event): for a guarded
// output, it waits for the write under way, abandons the output and keeps
// every later write out until the process ends; for any other, nothing.
// It returns false, which lets Windows end the process.
bool onConsoleEvent(unsigned long event);
#endif

}  // namespace pelmora

#endif

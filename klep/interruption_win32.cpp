// Interruptions on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// window. The handler runs on a thread of its own: it takes the list
// stream's lock (a write under way ends first, and none begins after),
// empties the file through its handle and closes the handle, so that nothing
// buffered reaches it later; then it lets Windows' own handler end the
// process as it ends it for that event.
#include <io.h>
#include <windows.h>

#include "interruption.hpp"

namespace klep {

namespace {

CRITICAL_SECTION guard;  // the list's state, between the two threads
std::FILE* guardedFile = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  EnterCriticalSection(&guard);  // held until the process ends
  if (guardedFile != nullptr) {
    _lock_file(guardedFile);
    _chsize(_fileno(guardedFile), 0);
    _close(_fileno(guardedFile));
  }
  return FALSE;  // Windows' own handler ends the process
}

}  // namespace

void prepareInterruptions() {
  InitializeCriticalSection(&guard);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

GuardedList::GuardedList(const char* name) {
  EnterCriticalSection(&guard);
  file_ = std::fopen(name, "wb");
  guardedFile = file_;
  LeaveCriticalSection(&guard);
}

GuardedList::~GuardedList() {
  if (file_ != nullptr) close();
}

bool GuardedList::close() {
  EnterCriticalSection(&guard);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  guardedFile = nullptr;
  LeaveCriticalSection(&guard);
  return closed;
}

}  // namespace klep

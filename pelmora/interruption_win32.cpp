// Interruptions on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// window. Windows runs the handler on a thread of its own and will not delete
// a file that is still open, so the handler first stops the writes (it takes
// the stream's lock, which a write under way holds until it ends, and keeps
// it), closes the output's handle and deletes the file; then it lets the
// next handler, Windows' own, end the process as it ends it for that event.
#include <io.h>
#include <windows.h>

#include "interruption.hpp"

namespace pelmora {

namespace {

// Guards the output's state between the handler's thread and the run's.
CRITICAL_SECTION guard;
std::FILE* guardedFile = nullptr;  // open, and removed by an interruption
const char* guardedName = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (!consoleEventEndsRun(event)) return FALSE;
  EnterCriticalSection(&guard);  // held until the process ends
  if (guardedFile != nullptr) {
    _lock_file(guardedFile);  // no write begins after this one
    _close(_fileno(guardedFile));
    DeleteFileA(guardedName);
  }
  return FALSE;  // Windows' own handler ends the process
}

}  // namespace

bool consoleEventEndsRun(unsigned long event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

void prepareInterruptions() {
  InitializeCriticalSection(&guard);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

GuardedOutput::GuardedOutput(const char* name, bool removable) {
  EnterCriticalSection(&guard);
  file_ = std::fopen(name, "wb");
  if (file_ != nullptr && removable) {
    guardedFile = file_;
    guardedName = name;
  }
  LeaveCriticalSection(&guard);
}

GuardedOutput::~GuardedOutput() {
  if (file_ != nullptr) close();
}

bool GuardedOutput::close() {
  EnterCriticalSection(&guard);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  guardedFile = nullptr;
  LeaveCriticalSection(&guard);
  return closed;
}

}  // namespace pelmora
